// A script given to `sinkhole edit --replay`: any bytes give a script within its limits or an error that
// names the file.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "editor/EditorScript.h"

namespace {

// The file the input is written to, private to this run and removed at exit.
class InputFile {
public:
    InputFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sinkhole-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fuzz::Fail("mkdtemp", pattern, __FILE__, __LINE__);
        folder = pattern;
        path = folder / "script.jsonl";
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
    const LoadedEditorScript loaded = LoadEditorScript(file.path);
    if (!loaded.error.empty()) {
        FUZZ_CHECK(loaded.error.find(file.path.string()) != std::string::npos, loaded.error);
        return 0;
    }
    const EditorScript& script = loaded.script;
    FUZZ_CHECK(script.width >= 1 && script.width <= 16384 && script.height >= 1 && script.height <= 16384,
               std::to_string(script.width) + " x " + std::to_string(script.height));
    FUZZ_CHECK(script.frames.size() <= 1'000'000, std::to_string(script.frames.size()));
    return 0;
}
