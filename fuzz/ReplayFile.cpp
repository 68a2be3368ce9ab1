// A file given to --replay: any bytes give a recording or an error that names the file and its line.
#include <cmath>
#include <string>

#include "FuzzCheck.h"
#include "app/RunRecording.h"
#include "platform/engine/Debug.h"

// Writes each input over the same file and loads it as a recording. An error must contain the
// file's path; otherwise each line's delta and repeat are checked, and the repeats must add up to
// the recording's own frame count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lambda runs on the first input only, and its result is built in place because InputFile
    // cannot be copied.
    static const fuzz::InputFile file = [] {
        Debug::SetStderrEnabled(false);
        return fuzz::InputFile("run.jsonl");
    }();
    file.Write(data, size);
    const LoadedRecording loaded = LoadRecording(file.path);
    if (!loaded.error.empty()) {
        FUZZ_CHECK(loaded.error.find(file.path.string()) != std::string::npos, loaded.error);
        return 0;
    }
    std::int64_t frames = 0;
    for (const RecordedLine& line : loaded.recording.lines) {
        // Infinity would pass the >= 0 test alone.
        FUZZ_CHECK(std::isfinite(line.frame.delta) && line.frame.delta >= 0,
                   std::to_string(line.frame.delta));
        FUZZ_CHECK(line.repeat >= 1, std::to_string(line.repeat));
        // Lines repeated 3 times and once add up to 4 frames.
        frames += line.repeat;
    }
    FUZZ_CHECK(frames == loaded.recording.frameCount && frames <= Recording::MAX_FRAMES,
               std::to_string(frames));
    return 0;
}
