// A script given to `sinkhole edit --replay`: any bytes give a script within its limits or an error that
// names the file.
#include <string>

#include "FuzzCheck.h"
#include "editor/EditorScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::InputFile file("script.jsonl");
    file.Write(data, size);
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
