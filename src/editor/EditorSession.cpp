/*
 * Turns each frame's pointer and keys into calls on the level editor and keeps the state of the
 * gesture in between. Frame handles keys first, then compares held with the frame before to call
 * Press or Release, with dragging decided while the button stays down. Press records where the
 * gesture began and may begin a move; Release finishes it as a move, box selection, placement or
 * click. While a property field is open, keys go to its typed text instead of the shortcuts.
 * Requests such as play-testing or closing are returned for the caller to carry out.
 */
#include "editor/EditorSession.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Filters single characters only; whether they form a number together is checked in CommitField.
// The cast is needed because isdigit is undefined for negative char values.
bool IsNumberKey(const std::string& name) {
    return name.size() == 1 && (std::isdigit(static_cast<unsigned char>(name[0])) || name == "." || name == "-");
}

}  // namespace

// Built once and returned by reference. The texts are written by hand, so a shortcut changed in
// Key needs its line changed here.
const std::vector<std::string>& EditorSession::HelpLines() {
    static const std::vector<std::string> lines = {
        "Click a palette entry, then the level: place that item (Shift keeps the entry)",
        "Click an item: select it; Shift+click: add or remove it; drag on the ground: select in a box",
        "Drag a selected item: move the selection (on the grid while it is on)",
        "Arrow keys: move the selection one grid step",
        "R / Shift+R: turn 15 degrees; + / -: larger, smaller",
        "N / O: normal item, obstacle; 1 to 4: cube, sphere, cylinder, pyramid",
        "Ctrl+D: duplicate; Delete: delete",
        "Click a property, type a number, Return: set it exactly (Tab: the next one, Esc: leave it)",
        "G: grid on or off",
        "Ctrl+Z: undo; Ctrl+Shift+Z or Ctrl+Y: redo",
        "Page Up / Page Down: the level before or after; Ctrl+Page Up / Down: move the level in the list",
        "Ctrl+N: a new level after this one (a copy); Ctrl+Delete: remove this level",
        "Ctrl+S: save (refused while a rule is broken); Ctrl+Shift+S: save over a file that broke rules too",
        "F5: play-test this level, Esc comes back; F6: the bot plays it in the background",
        "F1: this help; Ctrl+Q or closing the window: quit (asks about unsaved changes)",
    };
    return lines;
}

// Must run once per frame in order, since presses and releases are found by comparing with
// _wasHeld. If several keys ask for something, the last request wins, and a close request
// overrides them all.
EditorRequest EditorSession::Frame(const EditorInput& input, const EditorLayout& layout) {
    EditorRequest request = EditorRequest::None;
    for (const EditorKey& key : input.keys) {
        EditorRequest asked = Key(key, layout);
        if (asked != EditorRequest::None) request = asked;
    }
    _pointer = input.pointer;
    if (input.held && !_wasHeld) Press(input.pointer, input.shift, layout);
    // A gesture stays a click until the pointer is DRAG_PIXELS from where it was pressed; from
    // then on it is a drag, even if the pointer comes back. It is a box selection unless Press
    // began a move.
    if (input.held && _pressInLevel && !_dragging && (input.pointer - _pressedAt).Magnitude() >= DRAG_PIXELS) {
        _dragging = true;
        _boxing = !_editor.Moving();
    }
    if (input.held && _editor.Moving()) {
        const Vector2 at = layout.ToWorld(input.pointer);
        _editor.MoveTo(at.x, at.y);
    }
    if (!input.held && _wasHeld) Release(input.pointer, input.shift, layout);
    _wasHeld = input.held;
    if (input.closeRequested) request = EditorRequest::Close;
    return request;
}

// Resets the gesture's state whatever was pressed, then acts only inside the level. A field still
// open is committed before the selection can change, so the typed value goes to the items it was
// typed for.
void EditorSession::Press(Vector2 at, bool shift, const EditorLayout& layout) {
    _pressedAt = at;
    _dragging = false;
    _boxing = false;
    _pressInLevel = layout.level.Contains(at);
    if (!_pressInLevel) return;
    if (_field) CommitField();
    const Vector2 ground = layout.ToWorld(at);
    // With a palette entry armed nothing is picked, so a click on top of an existing item places a
    // new one rather than moving the old.
    std::optional<int> picked = _armed ? std::nullopt : _editor.PickAt(ground.x, ground.y);
    // Pressing a selected item starts a move of the whole selection; another item is selected first.
    if (picked && !shift) {
        if (!_editor.Selection().contains(*picked)) _editor.Select({*picked}, false);
        _editor.BeginMove(ground.x, ground.y);
    }
}

// Finishes the gesture by where it was pressed, not by where it ends: a press in the panel cannot
// place or select in the level, and a level drag ending over the panel is still a level drag.
void EditorSession::Release(Vector2 at, bool shift, const EditorLayout& layout) {
    const Vector2 ground = layout.ToWorld(at);
    if (!_pressInLevel) {
        // The panel acts on release, where it was pressed.
        if (!layout.panel.Contains(_pressedAt)) return;
        if (std::optional<int> entry = layout.PaletteAt(at)) {
            // Clicking the armed entry again disarms it; clicking another one switches to that.
            _armed = _armed == entry ? std::nullopt : entry;
            _status = _armed ? "Click in the level to place it" : "";
        } else if (layout.grid.Contains(at)) {
            _editor.SetGridOn(!_editor.GridOn());
        } else if (std::optional<int> field = layout.FieldAt(at)) {
            // Switching fields commits the old one first. With nothing selected no field opens, as
            // there is no value to edit.
            if (_field) CommitField();
            if (!_editor.Selection().empty()) {
                _field = field;
                _typed.clear();
            }
        }
        return;
    }
    // A press on an item without Shift always lands here, dragged or not, because Press has
    // already selected it and begun the move. The item pick further down therefore serves
    // Shift+click.
    if (_editor.Moving()) {
        _editor.EndMove();
    } else if (_boxing && _dragging) {
        const Vector2 from = layout.ToWorld(_pressedAt);
        _editor.SelectInBox(from.x, from.y, ground.x, ground.y, shift);
    } else if (!_dragging) {
        if (_armed) {
            _editor.Place(EditorLayout::PaletteShape(*_armed), EditorLayout::PaletteKind(*_armed), ground.x,
                          ground.y);
            if (!shift) _armed.reset();
        } else if (std::optional<int> picked = _editor.PickAt(ground.x, ground.y)) {
            std::set<int> selection = _editor.Selection();
            if (!shift)
                selection = {*picked};
            else if (!selection.erase(*picked))
                selection.insert(*picked);
            _editor.Select(std::move(selection), false);
        } else if (!shift) {
            _editor.ClearSelection();
        }
    }
    _dragging = false;
    _boxing = false;
    _pressInLevel = false;
}

// The box in screen pixels while one is being drawn. Taking the smaller corner and absolute sizes
// keeps width and height from going negative when dragging left or down.
std::optional<PixelRect> EditorSession::Box() const {
    if (!_boxing || !_dragging) return std::nullopt;
    return PixelRect{std::min(_pressedAt.x, _pointer.x), std::min(_pressedAt.y, _pointer.y),
                     std::fabs(_pointer.x - _pressedAt.x), std::fabs(_pointer.y - _pressedAt.y)};
}

// Needs an open field, since it reads _field unchecked; Key makes sure of that.
void EditorSession::TypeInto(const EditorKey& key) {
    if (IsNumberKey(key.name)) {
        _typed += key.name;
    } else if (key.name == "Backspace") {
        if (!_typed.empty()) _typed.pop_back();
    } else if (key.name == "Return" || key.name == "Keypad Enter" || key.name == "Tab") {
        // Worked out before CommitField, which clears _field. The remainder takes Tab from the
        // last field back to the first.
        const int next = (*_field + 1) % EditorLayout::FIELDS;
        CommitField();
        if (key.name == "Tab") {
            _field = next;
            _typed.clear();
        }
    } else if (key.name == "Escape") {
        _field.reset();
        _typed.clear();
    }
}

// Closes the field and applies its text. Callers check that a field is open, as it is dereferenced
// at once.
void EditorSession::CommitField() {
    const int field = *_field;
    _field.reset();
    // Leaving a field untouched changes nothing. Without this return, empty text would pass the
    // number check below as 0.
    if (_typed.empty()) return;
    char* end = nullptr;
    const float value = std::strtof(_typed.c_str(), &end);
    // The whole text has to be used up: "1-2" stops at "-2" and a lone "-" converts nothing, so
    // both are refused. A number too large for a float becomes infinite and is refused too.
    const bool number = end != nullptr && *end == '\0' && std::isfinite(value);
    _typed.clear();
    if (!number) {
        _status = "Not a number";
        return;
    }
    // The field sets the first of the selection exactly, and moves the others by as much.
    const std::set<int> selection = _editor.Selection();
    if (selection.empty()) return;
    // The set is ordered, so this is the lowest index selected, not the item clicked first.
    // FieldShown picks the same one, so the value shown is the value edited.
    const int first = *selection.begin();
    const auto items = static_cast<int>(_editor.Items().size());
    // Indices from the item count upwards are selectable things outside the item list. They have a
    // position only, so fields 3 and up are ignored.
    if (first >= items) {
        if (field < 3) _editor.SetValue(first, 0, field, value);
        return;
    }
    // Fields run in threes: position, rotation, scale, each as x, y, z. Field 7 gives 7 / 3 = 2,
    // the scale, and 7 % 3 = 1, its y.
    _editor.SetValue(first, field / 3, field % 3, value);
}

// Gives no value when nothing is selected, or when the selected thing has no such property.
std::optional<float> EditorSession::FieldShown(int field) const {
    if (_editor.Selection().empty()) return std::nullopt;
    const int first = *_editor.Selection().begin();
    if (first >= static_cast<int>(_editor.Items().size())) {
        if (field >= 3) return std::nullopt;
        const Vector3 at = _editor.SelectablePosition(first);
        return (&at.x)[field];
    }
    const Level::ItemSave& v = _editor.Items()[static_cast<size_t>(first)].value;
    // This order has to match the group numbers CommitField passes to SetValue.
    const Vector3 values[3] = {v.position, v.rotation, v.scale};
    return (&values[field / 3].x)[field % 3];
}

// Moves the selection by going through screen space: with a grid of 0.5 and 40 pixels per unit,
// the target lies 20 pixels along the arrow, turned back into a ground point. The ground is x and
// z, so the y of a ground Vector2 holds z.
void EditorSession::Nudge(Vector2 screenDirection, const EditorLayout& layout) {
    if (_editor.Selection().empty()) return;
    // One grid step the way the arrow points on the screen, whichever way the level lies.
    const Vector3 at = _editor.SelectablePosition(*_editor.Selection().begin());
    const Vector2 from = layout.ToScreen(at.x, at.z);
    const Vector2 to = layout.ToWorld(from + screenDirection * (_editor.Grid() * layout.PixelsPerUnit()));
    // Grabs the first selected thing at its own position, so the target is where that one goes, as
    // in a drag with the pointer.
    _editor.BeginMove(at.x, at.z);
    _editor.MoveTo(to.x, to.y);
    _editor.EndMove();
}

EditorRequest EditorSession::Key(const EditorKey& key, const EditorLayout& layout) {
    // An open field takes every key, shortcuts included, so typing "1" or Delete does not change
    // shapes or remove items.
    if (_field) {
        TypeInto(key);
        return EditorRequest::None;
    }
    const std::string& k = key.name;
    if (key.ctrl) {
        // Shift has to be tested first, because the next branch matches Z with or without it.
        if (k == "Z" && key.shift) _editor.Redo();
        else if (k == "Z") _editor.Undo();
        else if (k == "Y") _editor.Redo();
        else if (k == "D") _editor.Duplicate();
        else if (k == "N") _editor.AddLevel();
        else if (k == "Delete") _editor.RemoveLevel();
        else if (k == "Page Up") _editor.MoveLevel(-1);
        else if (k == "Page Down") _editor.MoveLevel(1);
        else if (k == "Q") return EditorRequest::Close;
        else if (k == "S") {
            // Save returns an empty text on success and otherwise the reason, which is shown as
            // the status.
            const std::string fault = _editor.Save(key.shift);
            _status = fault.empty() ? "Saved " + _editor.File().string() : fault;
        }
        // Ctrl combinations end here even when unknown, so Ctrl+R does not fall through to the
        // plain R and turn the selection.
        return EditorRequest::None;
    }
    if (k == "F1") _help = !_help;
    else if (k == "F5") return EditorRequest::PlayTest;
    else if (k == "F6") return EditorRequest::BotCheck;
    else if (k == "Escape") {
        // Escape undoes one layer per press: the help first, then the armed entry, then the
        // selection.
        if (_help) _help = false;
        else if (_armed) _armed.reset();
        else _editor.ClearSelection();
    } else if (k == "Delete" || k == "Backspace") _editor.Delete();
    else if (k == "R") _editor.Rotate(key.shift ? -LevelEditor::ROTATE_STEP : LevelEditor::ROTATE_STEP);
    else if (k == "=" || k == "+" || k == "Keypad +") _editor.Scale(LevelEditor::SCALE_STEP);
    else if (k == "-" || k == "Keypad -") _editor.Scale(1 / LevelEditor::SCALE_STEP);
    else if (k == "G") _editor.SetGridOn(!_editor.GridOn());
    else if (k == "N") _editor.SetKind(ItemKind::Normal);
    else if (k == "O") _editor.SetKind(ItemKind::Obstacle);
    else if (k.size() == 1 && k[0] >= '1' && k[0] <= '4') _editor.SetShape(static_cast<ItemShape>(k[0] - '1'));
    else if (k == "Page Up") _editor.ShowLevel(_editor.LevelIndex() - 1);
    else if (k == "Page Down") _editor.ShowLevel(_editor.LevelIndex() + 1);
    else if (k == "Left") Nudge({-1, 0}, layout);
    else if (k == "Right") Nudge({1, 0}, layout);
    else if (k == "Up") Nudge({0, 1}, layout);
    else if (k == "Down") Nudge({0, -1}, layout);
    return EditorRequest::None;
}
