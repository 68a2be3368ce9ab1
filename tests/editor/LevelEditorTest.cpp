/*
 * Drives the level editor without a window on a temporary copy of the shipped content, and checks
 * what its edits do to the text of levels.json and game.json. The fixture loads the game content
 * without the levels and hands it to the editor, which opens the levels file itself. A test then
 * shows a level, edits items by their index in it, and compares the text the editor would write,
 * the saved files or the list of problems with the original. The level has to be shown first,
 * since indices and Items() refer to the shown one.
 */
#include "editor/LevelEditor.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

// The files compared are whole levels files: compared with ==, so that a failure does not print them.
std::vector<std::string> Lines(const std::string& text) {
    // getline drops the line ends, so whether the last line has one does not show here; the tests
    // that compare whole texts see it.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The editor on a copy of the shipped content.
class LevelEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(ShippedContentDir(), dir.path, std::filesystem::copy_options::recursive);
        original = dir.Read("levels.json");
        Open();
    }
    // Apart from SetUp so that a test can change levels.json and open it again in the same editor.
    // The levels are skipped in the load because a faulty levels file would otherwise end in
    // content.error instead of in the editor's list.
    void Open() {
        LoadedContent content = LoadGameContent(dir.path, LevelsFile::Skip);
        ASSERT_EQ(content.error, "");
        ASSERT_EQ(editor.Open(dir.path, content.content), "");
    }
    // The text a save would put into levels.json, taken from memory without touching the disk.
    std::string Written() { return LevelsText(editor.Document()); }

    TempDir dir;
    std::string original;
    LevelEditor editor;
};

TEST_F(LevelEditorTest, WritesTheFileItReadByteForByte) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(editor.Problems().empty()) << editor.Problems().front().message;
    EXPECT_TRUE(Written() == original);
}

TEST_F(LevelEditorTest, MovingOneItemChangesOnlyItsPositionLines) {
    editor.ShowLevel(2);
    const Vector3 at = editor.Items()[3].value.position;
    editor.Select({3}, false);
    // BeginMove takes the point where the item is grabbed and MoveTo the point it is dragged to.
    // The shift is their difference, here 0.5 in x and -0.25 in z.
    editor.BeginMove(at.x, at.z);
    editor.MoveTo(at.x + 0.5f, at.z - 0.25f);
    editor.EndMove();

    const auto before = Lines(original), after = Lines(Written());
    ASSERT_EQ(before.size(), after.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.push_back(i);
    // x and z of one position: the numbers that kept their values keep their text.
    ASSERT_EQ(changed.size(), 2u);
    // Two apart, because the line with y stands between them and must not change.
    EXPECT_EQ(changed[1] - changed[0], 2u);
    EXPECT_NEAR(editor.Items()[3].value.position.x, editor.Snapped(at.x + 0.5f), 1e-6);
    EXPECT_TRUE(editor.Problems().empty());
}

TEST_F(LevelEditorTest, EveryChangeUndoesAndRedoes) {
    editor.ShowLevel(0);
    const size_t items = editor.Items().size();
    // 1.1 times 4 is 4.4, rounded 4, so x becomes 1.0.
    editor.Place(Level::Item::Sphere, ItemKind::Obstacle, 1.1f, 2.1f);
    EXPECT_EQ(editor.Items().back().value.position.x, 1.0f);  // on the grid
    // Nothing is selected by hand between the Place and the next four edits. Since each must count
    // as a step, the new item has to be selected already.
    editor.Duplicate();
    editor.Rotate(LevelEditor::ROTATE_STEP);
    editor.Scale(LevelEditor::SCALE_STEP);
    editor.SetKind(ItemKind::Normal);
    // Item, group, axis, value: group 0 is the position and axis 2 its z.
    editor.SetValue(0, 0, 2, 3.5f);
    editor.Select({0, 1}, false);
    editor.Delete();
    editor.AddLevel();
    editor.MoveLevel(-1);
    editor.RemoveLevel();
    const std::string edited = Written();
    EXPECT_NE(edited, original);

    int steps = 0;
    while (editor.Undo()) ++steps;
    // Ten edits from Place to RemoveLevel, the duplicate, turn and scaling among them. Select
    // stands between them but changes no level, so it is not a step.
    EXPECT_EQ(steps, 10);
    EXPECT_TRUE(Written() == original);
    EXPECT_EQ(editor.Items().size(), items);
    while (editor.Redo()) --steps;
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(Written() == edited);
}

TEST_F(LevelEditorTest, BrokenRulesAreListedInTheGamesWordsAndMarkTheirItem) {
    editor.ShowLevel(4);
    // SetValue takes the value though it breaks a rule; the fault shows in Problems(), not as a
    // refusal.
    editor.SetValue(2, 0, 0, 7.0f);  // off the playground
    editor.SetValue(5, 2, 0, 1.2f);  // too wide for the hole
    ASSERT_EQ(editor.Problems().size(), 2u);
    EXPECT_TRUE(editor.Broken(2));
    EXPECT_TRUE(editor.Broken(5));
    EXPECT_FALSE(editor.Broken(3));
    // Messages count from one, the code from zero: level index 4 and item index 2 read "level 5,
    // item 3".
    EXPECT_EQ(editor.Problems()[0].message,
              editor.File().string() + ", level 5, item 3: \"position\" lies outside the level area");
    EXPECT_EQ(editor.Problems()[1].item, 5);

    // What the game would say of the same file is the first of them, word for word.
    dir.Write("levels.json", Written());
    EXPECT_EQ(LoadGameContent(dir.path).error, editor.Problems()[0].message);
}

TEST_F(LevelEditorTest, AStageWithoutANormalItemAndAnOverfullPoolAreLevelProblems) {
    editor.ShowLevel(0);
    std::set<int> first;
    // The first playground ends at z 9.5, so these are the items of the first stage. Deleting them
    // leaves that stage with nothing to collect.
    for (int i = 0; i < static_cast<int>(editor.Items().size()); ++i)
        if (editor.Items()[static_cast<size_t>(i)].value.position.z < 9.5f) first.insert(i);
    editor.Select(first, false);
    editor.Delete();
    ASSERT_EQ(editor.Problems().size(), 1u);
    // -1 says that the problem belongs to the level as a whole and marks no item.
    EXPECT_EQ(editor.Problems()[0].item, -1);
    EXPECT_NE(editor.Problems()[0].message.find("give the first stage no normal item"), std::string::npos);
    editor.Undo();
    // Whole-number spots within the first playground: i = 37 gives x 1 + 1 = 2 and z 1 + 3 = 4.
    // Several cubes share a spot; it is their number that has to exceed the pool.
    for (int i = 0; i < 60; ++i) editor.Place(Level::Item::Cube, ItemKind::Normal, 1 + i % 4, 1 + i / 10);
    ASSERT_FALSE(editor.Problems().empty());
    EXPECT_NE(editor.Problems().back().message.find("whose pool holds"), std::string::npos);
}

TEST_F(LevelEditorTest, SavingRefusesBrokenLevelsOverAGoodFileAndKeepsOneBackup) {
    editor.ShowLevel(1);
    // A z of 30 lies beyond the end of the second playground.
    editor.SetValue(0, 0, 2, 30.0f);
    EXPECT_NE(editor.Save(), "");
    EXPECT_NE(editor.Save(true), "");  // the file on disk keeps the rules: never over it
    EXPECT_TRUE(dir.Read("levels.json") == original);
    EXPECT_TRUE(editor.Unsaved());

    editor.Undo();
    editor.SetValue(0, 0, 2, 3.0f);
    ASSERT_EQ(editor.Save(), "");
    EXPECT_FALSE(editor.Unsaved());
    const std::string first = dir.Read("levels.json");
    EXPECT_EQ(first, Written());
    // A second save in the same session: a backup taken anew here would hold the first save
    // instead of the original.
    editor.SetValue(0, 0, 2, 4.0f);
    ASSERT_EQ(editor.Save(), "");
    // The backup is the file before the session, kept once; no temporary file is left.
    EXPECT_TRUE(dir.Read("levels.json.bak") == original);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "levels.json.saving"));
    EXPECT_EQ(LoadGameContent(dir.path).error, "");
}

TEST_F(LevelEditorTest, AFileWithErrorsOpensWithThemListedAndIsNotOverwrittenSilently) {
    std::string broken = original;
    // Both quoted words have six characters, and "Cone" is no item name the game knows.
    broken.replace(broken.find("\"Cube\""), 6, "\"Cone\"");
    dir.Write("levels.json", broken);
    Open();
    ASSERT_EQ(editor.Problems().size(), 1u);
    EXPECT_NE(editor.Problems()[0].message.find("\"item\" must be one of"), std::string::npos);
    EXPECT_TRUE(editor.FileHadProblems());
    EXPECT_TRUE(Written() == broken);  // the faulty text stays as it stood
    EXPECT_NE(editor.Save(), "");
    // The forced save passes here, unlike over a good file, because the file had its problem
    // before it was opened.
    EXPECT_EQ(editor.Save(true), "");
    EXPECT_TRUE(dir.Read("levels.json") == broken);
}

TEST_F(LevelEditorTest, TheGatesMoveAndOnlyTheirNumbersChangeInGameJson) {
    const std::string game = dir.Read("game.json");
    const int gates = editor.GatesIndex();
    const Vector3 at = editor.Gates();
    // Half a unit off the centre still hits the gates: they are picked by their extent, not by
    // their middle.
    ASSERT_EQ(editor.PickAt(at.x + 0.5f, at.z), gates);
    editor.SetValue(gates, 0, 2, 10.5f);  // half a unit beyond the playground's end is the limit
    ASSERT_EQ(editor.Problems().size(), 1u);
    // The problem names the gates by a marker of its own, while selecting and editing go by
    // GatesIndex().
    EXPECT_EQ(editor.Problems()[0].item, EditorProblem::GATES);
    EXPECT_TRUE(editor.Broken(gates));
    EXPECT_NE(editor.Problems()[0].message.find("game.json, gates: \"position\""), std::string::npos);
    editor.Undo();
    editor.Select({gates}, false);
    editor.BeginMove(at.x, at.z);
    editor.MoveTo(at.x - 0.5f, at.z + 0.2f);
    editor.EndMove();
    ASSERT_EQ(editor.Save(), "");
    const LoadedContent saved = LoadGameContent(dir.path);
    ASSERT_EQ(saved.error, "");
    EXPECT_FLOAT_EQ(saved.content.gates.position.x, editor.Snapped(at.x - 0.5f));
    EXPECT_FLOAT_EQ(saved.content.gates.position.z, editor.Snapped(at.z + 0.2f));
    EXPECT_TRUE(dir.Read("game.json.bak") == game);
    const auto before = Lines(game), after = Lines(dir.Read("game.json"));
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    // In game.json the position stands on one line, so moving x and z changes one line and not two
    // as in levels.json.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(dir.Read("levels.json") == original);
}

TEST(LevelsDocumentTest, AFileThatIsNoLevelsSaysWhy) {
    EXPECT_NE(ParseLevelsDocument("{\"levels\": [", "x").error.find("not JSON"), std::string::npos);
    EXPECT_NE(ParseLevelsDocument("{\"levels\": 3}", "x").error.find("must be a list"), std::string::npos);
    // An empty list is a valid document; a level is not required.
    EXPECT_EQ(ParseLevelsDocument("{\"levels\": []}", "x").error, "");
}

TEST_F(LevelEditorTest, SelectsByClickBoxAndShift) {
    editor.ShowLevel(0);
    const Vector3 a = editor.Items()[0].value.position, b = editor.Items()[1].value.position;
    ASSERT_EQ(editor.PickAt(a.x, a.z), 0);
    // A point off the ground hits nothing, which is an empty optional and not an index.
    EXPECT_EQ(editor.PickAt(-3, -3), std::nullopt);
    editor.Select({0}, false);
    // With true the item joins the selection instead of replacing it.
    editor.Select({1}, true);
    EXPECT_EQ(editor.Selection(), (std::set<int>{0, 1}));
    editor.SelectInBox(a.x - 0.01f, a.z - 0.01f, b.x + 0.01f, b.z + 0.01f, false);
    // The box may take in other items lying between the two, so only these two are asked for.
    EXPECT_TRUE(editor.Selection().contains(0));
    EXPECT_TRUE(editor.Selection().contains(1));
    // The path's spheres follow the level's items.
    const int sphere = static_cast<int>(editor.Items().size());
    const Vector3 s = editor.SelectablePosition(sphere);
    EXPECT_EQ(editor.PickAt(s.x, s.z), sphere);
}

}  // namespace
