#pragma once
// What the designer's hands do to the editor: the pointer and the keys of one frame, turned into the
// editing session's calls through the layout's places. The window feeds it SDL's events and an input
// script feeds it recorded ones, so both edit alike.
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorLayout.h"
#include "editor/LevelEditor.h"

// One frame of input. Keys are named as SDL names them ("Z", "Delete", "F5", "Return", "Page Up", "1",
// ".", "-", "Escape", ...), with the modifiers held when each went down.
struct EditorKey {
    std::string name;
    bool ctrl = false;
    bool shift = false;
    bool operator==(const EditorKey&) const = default;
};
struct EditorInput {
    Vector2 pointer;  // pixels from the bottom left, y up
    bool held = false;
    bool shift = false;  // held with the pointer
    std::vector<EditorKey> keys;
    bool closeRequested = false;  // the window's close button
};

// What the session asks of the program around it.
enum class EditorRequest { None, PlayTest, BotCheck, Close };

class EditorSession {
public:
    static constexpr float DRAG_PIXELS = 4;  // a press that travels less is a click

    explicit EditorSession(LevelEditor& editor) : _editor(editor) {}

    EditorRequest Frame(const EditorInput& input, const EditorLayout& layout);

    // The palette entry the next click in the level places, if one is armed.
    std::optional<int> Armed() const { return _armed; }
    // The properties field being typed into, and what was typed so far.
    std::optional<int> EditingField() const { return _field; }
    const std::string& Typed() const { return _typed; }
    // The value a properties field shows: the first of the selection's.
    std::optional<float> FieldShown(int field) const;
    // The box being dragged out, in screen pixels.
    std::optional<PixelRect> Box() const;
    bool HelpShown() const { return _help; }
    const std::string& Status() const { return _status; }
    void SetStatus(std::string status) { _status = std::move(status); }

    // Every key and pointer action, for the help overlay.
    static const std::vector<std::string>& HelpLines();

private:
    EditorRequest Key(const EditorKey& key, const EditorLayout& layout);
    void TypeInto(const EditorKey& key);
    void CommitField();
    void Press(Vector2 at, bool shift, const EditorLayout& layout);
    void Release(Vector2 at, bool shift, const EditorLayout& layout);
    void Nudge(Vector2 screenDirection, const EditorLayout& layout);

    LevelEditor& _editor;
    bool _wasHeld = false;
    Vector2 _pressedAt;
    bool _pressInLevel = false;
    bool _dragging = false;
    bool _boxing = false;
    Vector2 _pointer;
    std::optional<int> _armed;
    std::optional<int> _field;
    std::string _typed;
    bool _help = false;
    std::string _status;
};
