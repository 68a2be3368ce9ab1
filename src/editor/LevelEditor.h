#pragma once
// One editing session of content/levels.json: the level shown, the selection, the grid, every change as
// one step of an unlimited undo history, the game's content rules checked after each change, and saving.
// No window here: the editor's window, its input scripts and the tests all drive it through these calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/GameContent.h"
#include "editor/LevelsDocument.h"

// A rule of the game that the document breaks, for the list and for the mark on its item.
struct EditorProblem {
    static constexpr int PATH_SPHERES = -1;  // `item` of a problem of what every level shares
    static constexpr int GATES = -2;

    int level = -1;  // from 0; -1: what every level shares, the path's spheres or the gates
    int item = -1;   // the placement, from 0; -1: the level as a whole (or PATH_SPHERES, GATES)
    std::string message;  // the words of the game's content error
};

class LevelEditor {
public:
    static constexpr float DEFAULT_GRID = 0.25f;
    static constexpr float DEFAULT_ITEM_SCALE = 0.45f;
    static constexpr float ROTATE_STEP = 15.0f;  // degrees, about y
    static constexpr float SCALE_STEP = 1.1f;
    static constexpr std::string_view BACKUP_SUFFIX = ".bak";

    // Opens `folder`/levels.json, checked against items.json's templates and their pools, with the gates of
    // game.json (read as `content` has them). Returns the fault when the file cannot be read as levels at all
    // (it is then not to be edited).
    std::string Open(const std::filesystem::path& folder, const GameContent& content);

    const LevelsDocument& Document() const { return _doc; }
    int LevelIndex() const { return _level; }
    int LevelCount() const { return static_cast<int>(_doc.levels.size()); }
    const std::vector<EditorItem>& Items() const { return _doc.levels[static_cast<size_t>(_level)].items; }
    void ShowLevel(int index);  // clamped; clears the selection, not a change of the document

    // The selection: placements of the level shown, by index, then the path spheres (Items().size() + k is
    // sphere k), then the gates, which every level shares too.
    const std::set<int>& Selection() const { return _selection; }
    int SelectableCount() const;
    Vector3 SelectablePosition(int index) const;  // world position
    float SelectableRadius(int index) const;      // half its widest horizontal extent
    int GatesIndex() const { return static_cast<int>(Items().size() + _doc.pathSphereOffsets.size()); }
    Vector3 Gates() const { return _gates.position; }
    std::optional<int> PickAt(float x, float z) const;  // the topmost under the point
    void Select(std::set<int> indices, bool add);
    void SelectInBox(float x0, float z0, float x1, float z1, bool add);
    void ClearSelection() { _selection.clear(); }

    bool GridOn() const { return _gridOn; }
    void SetGridOn(bool on) { _gridOn = on; }
    float Grid() const { return DEFAULT_GRID; }
    float Snapped(float value) const;

    // Changes; each is one step of the history.
    void Place(Level::Item shape, ItemKind kind, float x, float z);
    void Delete();
    void Duplicate();
    void Rotate(float degrees);
    void Scale(float factor);
    void SetKind(ItemKind kind);
    void SetShape(Level::Item shape);
    // The properties panel: field 0 position, 1 rotation, 2 scale; axis 0 x, 1 y, 2 z.
    void SetValue(int index, int field, int axis, float value);
    // A drag: the selection follows the point from where it began, snapped; one step when it ends.
    void BeginMove(float x, float z);
    void MoveTo(float x, float z);
    void EndMove();
    bool Moving() const { return _move.has_value(); }
    void AddLevel();     // after the one shown: a copy of it, so it starts out keeping the rules
    void RemoveLevel();  // the one shown; never the last level
    void MoveLevel(int by);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return !_undo.empty(); }
    bool CanRedo() const { return !_redo.empty(); }
    bool Unsaved() const { return _unsaved; }
    // Counts every change of the placements, moves in the middle of a drag included.
    std::uint64_t Revision() const { return _revision; }

    const std::vector<EditorProblem>& Problems() const { return _problems; }
    bool Broken(int index) const;  // the selectable breaks a rule

    // Checked first: a document that breaks a rule is never written over a file that kept them all, and
    // over one that broke rules itself only with `force`. Written to a temporary file, then renamed; the
    // file as it was before the session is kept once beside it (levels.json.bak). Returns what went wrong.
    std::string Save(bool force = false);
    bool FileHadProblems() const { return _fileHadProblems; }
    std::filesystem::path File() const { return _folder / "levels.json"; }
    std::filesystem::path GameFile() const { return _folder / "game.json"; }

private:
    struct State {
        int level = 0;
        std::vector<EditorLevel> levels;  // the whole list for steps that add, remove or reorder levels
        EditorLevel shown;                // else only the level changed
        std::vector<Vector3> spheres;
        Vector3 gates;
        std::set<int> selection;
    };
    struct Step {
        State before, after;
    };
    struct Move {
        float x, z;  // where the drag began
        State before;
        std::vector<Vector3> from;  // the selection's positions then
    };

    EditorLevel& Shown() { return _doc.levels[static_cast<size_t>(_level)]; }
    State Capture(bool wholeList) const;
    void Restore(const State& state);
    void Commit(State before);
    // A change of the selection's placements; one step.
    template <class Edit>
    void EditSelection(Edit edit);
    // The rules, on one level (and the path spheres) or on all of them.
    void Check(std::optional<int> only = std::nullopt);
    void SetSelectablePosition(int index, Vector3 at);

    std::filesystem::path _folder;
    std::vector<std::pair<Level::Item, int>> _pools;
    std::set<Level::Item> _pooled;
    LevelsDocument _doc;
    int _level = 0;
    std::set<int> _selection;
    bool _gridOn = true;
    std::optional<Move> _move;
    std::vector<Step> _undo, _redo;
    bool _unsaved = false;
    std::uint64_t _revision = 0;
    bool _fileHadProblems = false;
    bool _backedUp = false;
    bool _gameBackedUp = false;
    GatesContent _gates;
    Vector3 _gatesSaved;  // where game.json has them
    std::vector<EditorProblem> _problems;
};
