// A file given to --replay: any bytes give a recording or an error that names the file and its line.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "app/RunRecording.h"
#include "platform/engine/Debug.h"

namespace {

// The file the input is written to, private to this run and removed at exit.
class InputFile {
public:
    InputFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sinkhole-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fuzz::Fail("mkdtemp", pattern, __FILE__, __LINE__);
        folder = pattern;
        path = folder / "run.jsonl";
        Debug::SetStderrEnabled(false);
    }
    ~InputFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const InputFile file;
    std::ofstream(file.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const LoadedRecording loaded = LoadRecording(file.path);
    if (!loaded.error.empty()) {
        FUZZ_CHECK(loaded.error.find(file.path.string()) != std::string::npos, loaded.error);
        return 0;
    }
    std::int64_t frames = 0;
    for (const RecordedLine& line : loaded.recording.lines) {
        FUZZ_CHECK(std::isfinite(line.frame.delta) && line.frame.delta >= 0,
                   std::to_string(line.frame.delta));
        FUZZ_CHECK(line.repeat >= 1, std::to_string(line.repeat));
        frames += line.repeat;
    }
    FUZZ_CHECK(frames == loaded.recording.frameCount && frames <= Recording::MAX_FRAMES,
               std::to_string(frames));
    return 0;
}
