// A ghost file from the data folder, read as the game reads it: a run or nothing, with its file removed.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "platform/engine/Debug.h"
#include "progress/Ghost.h"

// Puts the input in a file named for this process and hands it to ReadGhost. A returned run must
// hold paired samples in time order and give a finite position; no run must mean the file is
// already gone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LogCapture quiet;
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("sinkhole-fuzz-ghost-" + std::to_string(getpid()) + ".jsonl");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // ReadGhost opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << fuzz::Text(data, size);
    std::optional<GhostRun> run = ReadGhost(file);
    if (run) {
        FUZZ_CHECK(!run->Empty() && run->times.size() == run->holes.size(), "a run with its samples");
        for (size_t i = 1; i < run->times.size(); ++i)
            FUZZ_CHECK(run->times[i] >= run->times[i - 1], "sample times never fall");
        size_t cursor = 0;
        // back() relies on the Empty() check above, which aborts on failure. A last time of 8 is
        // looked up at 4.
        const Vector2 at = run->At(run->times.back() / 2, cursor);
        FUZZ_CHECK(std::isfinite(at.x) && std::isfinite(at.y), "a place on the ground");
    } else {
        FUZZ_CHECK(!std::filesystem::exists(file), "a damaged ghost is removed");
    }
    // Does nothing when the reader has already removed the file.
    std::filesystem::remove(file);
    return 0;
}
