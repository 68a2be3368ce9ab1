// A body posted to sinkhole-live's /v1/logs: taken whole or refused whole, every event it keeps with a
// name and a uid the store can key on.
#include "FuzzCheck.h"
#include "live/OtlpLogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParsedLogs parsed = ParseOtlpLogs(fuzz::Text(data, size), 1'767'441'600'000);
    FUZZ_CHECK(parsed.error.empty() || parsed.events.empty(), "a refused body keeps no events");
    FUZZ_CHECK(parsed.events.size() <= MAX_LOG_RECORDS, "at most the records one body may hold");
    for (const LiveEvent& e : parsed.events) {
        FUZZ_CHECK(!e.name.empty() && e.name.size() <= 128, e.name);
        FUZZ_CHECK(!e.uid.empty() && e.uid.size() <= 71, e.uid);
    }
    return 0;
}
