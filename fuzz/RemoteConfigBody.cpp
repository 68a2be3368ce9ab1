// A remote-configuration server's answer, and every value of it read as each type the game reads.
#include "FuzzCheck.h"
#include "platform/sdk/analytics/RemoteConfigValues.h"
#include "services/FirebaseRemoteConfigController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParsedRemoteConfig parsed = ParseRemoteConfigBody(fuzz::Text(data, size));
    FUZZ_CHECK(parsed.error.empty() || parsed.values.empty(), "a refused body keeps no values");
    for (const auto& [key, text] : parsed.values) {
        ConfigValue value{text, ValueSource::RemoteValue};
        value.LongValue();
        value.DoubleValue();
        value.BooleanValue();
        ParseRemoteInt(text);
        ParseRemoteFloat(text);
    }
    return 0;
}
