/*
 * Edits the levels document in place and records each finished change as a pair of snapshots. A
 * changing method takes State with Capture before it touches anything, edits _doc or _gates, then
 * hands the old state to Commit, which captures the new one, drops the redo list and runs Check on
 * what could have changed. Undo and Redo put one half of a pair back through Restore, which checks
 * again. A drag spreads the same pattern over BeginMove, MoveTo and EndMove. Save consults the
 * problem list that Check leaves behind, so that list has to be current after every committed
 * change.
 */
#include "editor/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "app/ContentReader.h"
#include "app/LevelsCheck.h"

namespace {

// Angles stay inside the range the content allows.
float Wrapped(float degrees) {
    // fmod keeps the sign of its input, so the result lies strictly between -360 and 360: 350 + 15
    // gives 5, and -350 - 15 gives -5. Turning back through a full circle yields negative zero,
    // which the next line makes a plain 0.
    degrees = std::fmod(degrees, 360.0f);
    return degrees == -0.0f ? 0.0f : degrees;
}

// The text goes to a sibling file first, so a failed write leaves the target as it was. The
// sibling is in the same folder, which keeps the rename within one file system. Returns an empty
// string on success, else the fault.
std::string WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file;
    temporary += ".saving";
    {
        // The inner scope closes the stream before the rename. The flush inside it brings buffered
        // write errors out while they can still be reported.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write " + temporary.string();
        out << text;
        out.flush();
        if (!out) return "cannot write " + temporary.string();
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return "cannot replace " + file.string();
    }
    return {};
}

// The file as it was before the session is kept once, beside it; then the new text replaces it.
std::string Replace(const std::filesystem::path& file, const std::string& text, bool& backedUp) {
    // The flag is set only once the copy has succeeded, so a failed backup stops the save with the
    // file untouched and the next save tries again. Later saves skip the copy, since by then the
    // file holds this session's own text. A backup left by an earlier session is overwritten.
    if (!backedUp) {
        std::filesystem::path backup = file;
        backup += LevelEditor::BACKUP_SUFFIX;
        std::error_code error;
        std::filesystem::copy_file(file, backup, std::filesystem::copy_options::overwrite_existing, error);
        if (error) return "not saved: cannot keep the backup " + backup.string();
        backedUp = true;
    }
    if (std::string fault = WriteAtomically(file, text); !fault.empty()) return "not saved: " + fault;
    return {};
}

// Binary mode keeps the line endings as they are, matching the binary write. A file that cannot be
// opened gives an empty string, in which WithGatesPosition then finds nothing to change.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Exact comparison, with no tolerance: any difference in the gates' position makes Save rewrite
// game.json.
bool SameVector(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// game.json is laid out by hand: only the numbers of the gates' position change, in the file's own style.
std::optional<std::string> WithGatesPosition(std::string text, Vector3 at) {
    // Each search starts where the previous one ended, and npos is passed down the chain, so the
    // one test on close covers every missing piece. The match is by text: the first "position"
    // after the first "gates", then the first bracket pair after that.
    const size_t gates = text.find("\"gates\"");
    const size_t position = gates == std::string::npos ? gates : text.find("\"position\"", gates);
    const size_t open = position == std::string::npos ? position : text.find('[', position);
    const size_t close = open == std::string::npos ? open : text.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    // Rounding to three decimals in double hides float noise: 0.1f widens to about 0.1000000015,
    // becomes 100 after scaling and rounding, and is written as 0.1.
    auto number = [](float v) { return nlohmann::json(std::round(static_cast<double>(v) * 1000) / 1000).dump(); };
    text.replace(open, close - open + 1, "[" + number(at.x) + ", " + number(at.y) + ", " + number(at.z) + "]");
    return text;
}

}  // namespace

// An empty string means the document opened. Check needs the pools, the gates and the document in
// place, so it runs last, and its result on the untouched file is kept in _fileHadProblems for
// Save to consult.
std::string LevelEditor::Open(const std::filesystem::path& folder, const GameContent& content) {
    _folder = folder;
    _pools.clear();
    _pooled.clear();
    _gates = content.gates;
    _gatesSaved = _gates.position;
    for (const ItemTemplateContent& t : content.items) {
        _pools.emplace_back(t.shape, t.poolSize);
        _pooled.insert(t.shape);
    }
    OpenedLevels opened = ReadLevelsDocument(File());
    if (!opened.error.empty()) return opened.error;
    if (opened.document.levels.empty()) return File().string() + ": \"levels\" holds no level";
    _doc = std::move(opened.document);
    _level = 0;
    _selection.clear();
    // The recorded steps hold level indices and contents of the previous document, so they cannot
    // outlive it.
    _undo.clear();
    _redo.clear();
    _unsaved = false;
    _backedUp = false;
    _gameBackedUp = false;
    Check();
    _fileHadProblems = !_problems.empty();
    return {};
}

// Selection indices count the placements of the level shown and would mean other things on another
// level. A drag in progress refers to the same indices, so it is dropped too.
void LevelEditor::ShowLevel(int index) {
    _level = std::clamp(index, 0, LevelCount() - 1);
    _selection.clear();
    _move.reset();
}

// One index range covers three kinds: with 5 placements and 3 path spheres, 0 to 4 are placements,
// 5 to 7 spheres and 8 the gates, 9 in all. Adding or deleting a placement therefore shifts the
// spheres and the gates.
int LevelEditor::SelectableCount() const {
    return GatesIndex() + 1;
}

Vector3 LevelEditor::SelectablePosition(int index) const {
    const auto items = static_cast<int>(Items().size());
    if (index < items) return Items()[static_cast<size_t>(index)].value.position;
    if (index == GatesIndex()) return _gates.position;
    // Spheres are stored as offsets from a shared position; SetSelectablePosition subtracts the
    // same base when writing one back.
    return _doc.pathSpheresPosition + _doc.pathSphereOffsets[static_cast<size_t>(index - items)];
}

float LevelEditor::SelectableRadius(int index) const {
    const auto items = static_cast<int>(Items().size());
    if (index < items) {
        const Level::ItemSave& v = Items()[static_cast<size_t>(index)].value;
        return FootprintRadius(v.item, v.scale);
    }
    if (index == GatesIndex()) return _gates.size.x / 2;
    return FootprintRadius(Level::Item::Sphere, _doc.pathSpheresScale);
}

std::optional<int> LevelEditor::PickAt(float x, float z) const {
    // The last placement is drawn last, on top: it is the one a click means.
    for (int i = SelectableCount() - 1; i >= 0; --i) {
        const Vector3 at = SelectablePosition(i);
        // The gates are a thin bar across the path's mouth, picked where they stand.
        if (i == GatesIndex()) {
            // Half the width is allowed to either side along x. Along z at least 0.15 is allowed,
            // so that thin gates can still be hit.
            if (std::fabs(at.x - x) <= _gates.size.x / 2 && std::fabs(at.z - z) <= std::max(_gates.size.z / 2, 0.15f))
                return i;
            // Without this the gates would also go through the circle test below, with half their
            // width as the radius, and catch clicks well in front of the bar.
            continue;
        }
        // The floor of 0.1 keeps very small items clickable.
        const float dx = at.x - x, dz = at.z - z, r = std::max(SelectableRadius(i), 0.1f);
        if (dx * dx + dz * dz <= r * r) return i;
    }
    return std::nullopt;
}

// Indices out of range are dropped silently. An empty set without add leaves nothing selected.
void LevelEditor::Select(std::set<int> indices, bool add) {
    if (!add) _selection.clear();
    for (int i : indices)
        if (i >= 0 && i < SelectableCount()) _selection.insert(i);
}

void LevelEditor::SelectInBox(float x0, float z0, float x1, float z1, bool add) {
    std::set<int> inside;
    for (int i = 0; i < SelectableCount(); ++i) {
        const Vector3 at = SelectablePosition(i);
        // The corners may come in any order, and an item counts when its centre is inside or on
        // the edge, whatever its size.
        if (at.x >= std::min(x0, x1) && at.x <= std::max(x0, x1) && at.z >= std::min(z0, z1) &&
            at.z <= std::max(z0, z1))
            inside.insert(i);
    }
    Select(std::move(inside), add);
}

float LevelEditor::Snapped(float value) const {
    // With the 0.25 step, 1.3 / 0.25 = 5.2 rounds to 5 and gives 1.25. Halves round away from
    // zero, so 0.375 becomes 0.5 and -0.375 becomes -0.5.
    return _gridOn ? std::round(value / Grid()) * Grid() : value;
}

// Exactly one of levels and shown is filled. The spheres and the gates are stored either way,
// because a drag can move them along with placements.
LevelEditor::State LevelEditor::Capture(bool wholeList) const {
    State state;
    state.level = _level;
    if (wholeList)
        state.levels = _doc.levels;
    else
        state.shown = _doc.levels[static_cast<size_t>(_level)];
    state.spheres = _doc.pathSphereOffsets;
    state.gates = _gates.position;
    state.selection = _selection;
    return state;
}

void LevelEditor::Restore(const State& state) {
    // An empty list marks a single-level state. That is unambiguous because Open refuses a
    // document without levels and RemoveLevel keeps the last one.
    if (!state.levels.empty())
        _doc.levels = state.levels;
    else
        _doc.levels[static_cast<size_t>(state.level)] = state.shown;
    _level = std::clamp(state.level, 0, LevelCount() - 1);
    _doc.pathSphereOffsets = state.spheres;
    _gates.position = state.gates;
    _selection = state.selection;
    _move.reset();
    _unsaved = true;
    ++_revision;
    Check(state.levels.empty() ? std::optional<int>(_level) : std::nullopt);
}

void LevelEditor::Commit(State before) {
    // Both values are read before the state is moved into the history. The after half must be
    // captured the same way as the before half, or Redo would restore a different extent than
    // Undo.
    const bool wholeList = !before.levels.empty();
    const int level = before.level;
    _undo.push_back({std::move(before), Capture(wholeList)});
    _redo.clear();
    _unsaved = true;
    ++_revision;
    Check(wholeList ? std::nullopt : std::optional<int>(level));
}

bool LevelEditor::Undo() {
    if (_undo.empty()) return false;
    Step step = std::move(_undo.back());
    _undo.pop_back();
    Restore(step.before);
    // The step holds both its states, so it moves between the two lists whole and nothing is
    // recomputed.
    _redo.push_back(std::move(step));
    return true;
}

bool LevelEditor::Redo() {
    if (_redo.empty()) return false;
    Step step = std::move(_redo.back());
    _redo.pop_back();
    Restore(step.after);
    _undo.push_back(std::move(step));
    return true;
}

// Path spheres and gates in the selection are skipped, as they have no ItemSave to edit. The
// callback must not add or remove placements, since the indices are walked while it runs.
template <class Edit>
void LevelEditor::EditSelection(Edit edit) {
    if (_selection.empty()) return;
    State before = Capture(false);
    const auto items = static_cast<int>(Items().size());
    for (int i : _selection)
        if (i < items) edit(Shown().items[static_cast<size_t>(i)].value);
    Commit(std::move(before));
}

void LevelEditor::SetSelectablePosition(int index, Vector3 at) {
    const auto items = static_cast<int>(Items().size());
    if (index < items)
        Shown().items[static_cast<size_t>(index)].value.position = at;
    else if (index == GatesIndex())
        _gates.position = at;
    else
        _doc.pathSphereOffsets[static_cast<size_t>(index - items)] = at - _doc.pathSpheresPosition;
}

void LevelEditor::Place(Level::Item shape, ItemKind kind, float x, float z) {
    State before = Capture(false);
    EditorItem item;
    item.value.item = shape;
    item.value.type = kind;
    item.value.scale = Vector3::One() * DEFAULT_ITEM_SCALE;
    // It stands on the ground: its centre half its height up.
    item.value.position = {Snapped(x), DEFAULT_ITEM_SCALE * 0.5f, Snapped(z)};
    Shown().items.push_back(std::move(item));
    // The new placement takes the index that the first path sphere had, so the selection is
    // replaced rather than added to.
    _selection = {static_cast<int>(Items().size()) - 1};
    Commit(std::move(before));
}

void LevelEditor::Delete() {
    const auto items = static_cast<int>(Items().size());
    // With only spheres or gates selected there is nothing to delete, and returning here keeps an
    // empty step out of the history.
    if (std::none_of(_selection.begin(), _selection.end(), [&](int i) { return i < items; })) return;
    State before = Capture(false);
    // From the back, so that the indices still to go stay valid.
    for (auto it = _selection.rbegin(); it != _selection.rend(); ++it)
        if (*it < items) Shown().items.erase(Shown().items.begin() + *it);
    _selection.clear();
    Commit(std::move(before));
}

void LevelEditor::Duplicate() {
    const auto items = static_cast<int>(Items().size());
    // The copies are gathered before anything is appended, because growing the list shifts the
    // sphere and gate indices the selection may hold. Only the value is copied.
    std::vector<EditorItem> copies;
    for (int i : _selection)
        if (i < items) {
            EditorItem copy;
            copy.value = Items()[static_cast<size_t>(i)].value;
            // Beside the original, a grid step on, so that both can be seen and picked.
            copy.value.position.x += Grid() * 2;
            copies.push_back(std::move(copy));
        }
    if (copies.empty()) return;
    // Captured before the selection is cleared, so undoing selects the originals again.
    State before = Capture(false);
    _selection.clear();
    for (EditorItem& copy : copies) {
        Shown().items.push_back(std::move(copy));
        _selection.insert(static_cast<int>(Items().size()) - 1);
    }
    Commit(std::move(before));
}

void LevelEditor::Rotate(float degrees) {
    EditSelection([&](Level::ItemSave& v) { v.rotation.y = Wrapped(v.rotation.y + degrees); });
}

void LevelEditor::Scale(float factor) {
    // The height grows with the rest, so an item that stood on the ground still does.
    EditSelection([&](Level::ItemSave& v) {
        // An item of scale 0.45 has its centre at 0.225; a factor of 1.1 gives 0.495 and 0.2475,
        // still half its height.
        v.scale = v.scale * factor;
        v.position.y *= factor;
    });
}

void LevelEditor::SetKind(ItemKind kind) {
    EditSelection([&](Level::ItemSave& v) { v.type = kind; });
}

void LevelEditor::SetShape(Level::Item shape) {
    EditSelection([&](Level::ItemSave& v) { v.item = shape; });
}

void LevelEditor::SetValue(int index, int field, int axis, float value) {
    if (index < 0 || index >= SelectableCount() || field < 0 || field > 2 || axis < 0 || axis > 2 ||
        !std::isfinite(value))
        return;
    State before = Capture(false);
    const auto items = static_cast<int>(Items().size());
    if (index >= items) {
        // Spheres and gates have only a position to set here. Leaving before Commit records no
        // step.
        if (field != 0) return;
        Vector3 at = SelectablePosition(index);
        (&at.x)[axis] = value;
        SetSelectablePosition(index, at);
    } else {
        Level::ItemSave& v = Shown().items[static_cast<size_t>(index)].value;
        Vector3* fields[3] = {&v.position, &v.rotation, &v.scale};
        (&fields[field]->x)[axis] = value;
    }
    Commit(std::move(before));
}

void LevelEditor::BeginMove(float x, float z) {
    if (_selection.empty()) return;
    Move move{x, z, Capture(false), {}};
    // The positions follow the set's ascending order, and MoveTo and EndMove pair them up again by
    // counting. The selection must therefore stay the same until the drag ends.
    for (int i : _selection) move.from.push_back(SelectablePosition(i));
    _move = std::move(move);
}

void LevelEditor::MoveTo(float x, float z) {
    if (!_move) return;
    // The first of the selection lands on the grid; the others keep their places beside it.
    const Vector3 anchor = _move->from.front();
    // The shift is worked out from the starting positions on each call, so rounding does not build
    // up. With the anchor at 1.1 and the pointer 0.3 further on, 1.4 snaps to 1.5 and everything
    // moves by 0.4.
    const float dx = Snapped(anchor.x + x - _move->x) - anchor.x;
    const float dz = Snapped(anchor.z + z - _move->z) - anchor.z;
    size_t k = 0;
    for (int i : _selection) {
        Vector3 at = _move->from[k++];
        SetSelectablePosition(i, {at.x + dx, at.y, at.z + dz});
    }
    // The document changes during the drag without a check or a history step; both wait for
    // EndMove.
    ++_revision;
}

void LevelEditor::EndMove() {
    if (!_move) return;
    Move move = std::move(*_move);
    _move.reset();
    size_t k = 0;
    bool moved = false;
    for (int i : _selection) {
        const Vector3 at = SelectablePosition(i), was = move.from[k++];
        moved = moved || at.x != was.x || at.z != was.z;
    }
    // A drag that ends where it began leaves no step. Otherwise the state from BeginMove becomes
    // the before half, so the whole drag undoes at once.
    if (moved) Commit(std::move(move.before));
}

void LevelEditor::AddLevel() {
    State before = Capture(true);
    EditorLevel copy = Shown();
    // The name comes from the new number of levels, not from the place of insertion: a copy made
    // among 3 levels is called "Level 4".
    if (copy.source.is_object() && copy.source.contains("name"))
        copy.source["name"] = "Level " + std::to_string(LevelCount() + 1);
    _doc.levels.insert(_doc.levels.begin() + _level + 1, std::move(copy));
    ShowLevel(_level + 1);
    Commit(std::move(before));
}

void LevelEditor::RemoveLevel() {
    if (LevelCount() <= 1) return;
    State before = Capture(true);
    _doc.levels.erase(_doc.levels.begin() + _level);
    // After the last level is erased, _level points one past the end, so the one before it is
    // shown: removing index 2 of 3 shows index 1.
    ShowLevel(std::min(_level, LevelCount() - 1));
    Commit(std::move(before));
}

void LevelEditor::MoveLevel(int by) {
    const int to = _level + by;
    if (to < 0 || to >= LevelCount() || by == 0) return;
    State before = Capture(true);
    // The two levels trade places, so those between them stay put when by is more than one step.
    // The view follows the level that was moved.
    std::swap(_doc.levels[static_cast<size_t>(_level)], _doc.levels[static_cast<size_t>(to)]);
    ShowLevel(to);
    Commit(std::move(before));
}

void LevelEditor::Check(std::optional<int> only) {
    const std::string file = File().string();
    // A check of one level discards that level's problems and the shared ones, which are always
    // tested again below; the findings of the other levels stay.
    std::erase_if(_problems, [&](const EditorProblem& p) { return !only || p.level == *only || p.level == -1; });
    // The checks read plain JSON, as the game does.
    const nlohmann::json spheres = PathSpheresJson(_doc);
    // Each reader has its own try block, so a fault in one part does not hide those in the others.
    try {
        ReadPathSpheres(ContentRecord(spheres, file + ", pathSpheres"));
    } catch (const ContentError& e) {
        _problems.push_back({-1, EditorProblem::PATH_SPHERES, e.what()});
    }
    const Vector3 g = _gates.position, size = _gates.size;
    const nlohmann::json gates = {{"position", {g.x, g.y, g.z}}, {"size", {size.x, size.y, size.z}}};
    try {
        ReadGates(ContentRecord(gates, GameFile().string() + ", gates"));
    } catch (const ContentError& e) {
        _problems.push_back({-1, EditorProblem::GATES, e.what()});
    }
    const int pathSpheres = static_cast<int>(_doc.pathSphereOffsets.size());
    for (int n = only.value_or(0); n < (only ? *only + 1 : LevelCount()); ++n) {
        const EditorLevel& edited = _doc.levels[static_cast<size_t>(n)];
        const nlohmann::json level = LevelJson(edited);
        // The same record name the game's reader gives it.
        const std::string where = file + ", level " + std::to_string(n + 1);
        try {
            CheckedLevel checked = CheckLevel(ContentRecord(level, where), _pooled);
            for (LevelProblem& p : checked.problems) _problems.push_back({n, p.item, std::move(p.message)});
        } catch (const ContentError& e) {
            _problems.push_back({n, -1, e.what()});
        }
        // Runs even when the content check above threw, so a level can report both kinds of fault.
        for (std::string& fault : LevelFaults(ToLevel(edited), _pools, pathSpheres))
            _problems.push_back({n, -1, where + ": " + fault});
    }
    // In the file's order, as the game meets them.
    std::stable_sort(_problems.begin(), _problems.end(),
                     [](const EditorProblem& a, const EditorProblem& b) { return a.level < b.level; });
}

bool LevelEditor::Broken(int index) const {
    const auto items = static_cast<int>(Items().size());
    // Used only for indices past the placements. All path spheres share one problem entry, so a
    // fault there marks every one of them.
    const int shared = index == GatesIndex() ? EditorProblem::GATES : EditorProblem::PATH_SPHERES;
    return std::any_of(_problems.begin(), _problems.end(), [&](const EditorProblem& p) {
        return index < items ? p.level == _level && p.item == index : p.level == -1 && p.item == shared;
    });
}

std::string LevelEditor::Save(bool force) {
    if (!_problems.empty() && (!_fileHadProblems || !force))
        return _fileHadProblems
                   ? "not saved: the levels break " + std::to_string(_problems.size()) +
                         " rules (the file on disk broke rules too: Ctrl+Shift+S saves anyway)"
                   : "not saved: the levels break " + std::to_string(_problems.size()) +
                         " rules, and the file on disk keeps them all";
    // game.json goes first, and _gatesSaved is updated as soon as it is written. If levels.json
    // then fails, the session stays unsaved and a retry does not rewrite the gates.
    if (!SameVector(_gates.position, _gatesSaved)) {
        std::optional<std::string> game = WithGatesPosition(ReadText(GameFile()), _gates.position);
        if (!game) return "not saved: " + GameFile().string() + " holds no \"gates\" \"position\" to change";
        if (std::string fault = Replace(GameFile(), *game, _gameBackedUp); !fault.empty()) return fault;
        _gatesSaved = _gates.position;
    }
    if (std::string fault = Replace(File(), LevelsText(_doc), _backedUp); !fault.empty()) return fault;
    _unsaved = false;
    // Once a document without problems is saved, force no longer helps later broken ones; after a
    // forced save of a broken one it still does.
    _fileHadProblems = !_problems.empty();
    return {};
}
