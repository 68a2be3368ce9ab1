#pragma once
// The editor's input as JSON lines, for `sinkhole edit --record FILE` and `--replay FILE`: a header
// {"version": 1, "editor": true, "screen": {"width": W, "height": H}}, then a line per frame with what
// changed: "x", "y" (pixels from the bottom left, y up), "held", "shift", "keys" (names such as "Ctrl+Z",
// "Ctrl+Shift+S", "Delete", "F5"), "close", and "repeat" for a frame played N times (docs/editor.md).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/EditorSession.h"

struct EditorScript {
    int width = 1280;
    int height = 720;
    std::vector<EditorInput> frames;
};

struct LoadedEditorScript {
    EditorScript script;
    std::string error;  // names the file, the line and the field
};
LoadedEditorScript LoadEditorScript(const std::filesystem::path& file);

std::string KeyText(const EditorKey& key);  // "Ctrl+Shift+Z"

// Writes a script as the editor is used: the header at once, then a line for each frame.
class EditorScriptWriter {
public:
    bool Open(const std::filesystem::path& file, int width, int height);
    void Frame(const EditorInput& input);
    ~EditorScriptWriter();

private:
    void Flush();

    std::ofstream _out;
    EditorInput _last;
    std::string _pending;  // the last line, held back while the frames after it repeat it
    int _repeat = 0;
};
