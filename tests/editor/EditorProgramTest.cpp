// `sinkhole edit --replay SCRIPT`: the editor driven headless by input scripts, the saved file compared.
#include <gtest/gtest.h>

#include <sstream>

#include "app/RunSinkhole.h"
#include "editor/EditorLayout.h"
#include "editor/LevelsDocument.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

// Must equal the width and height Edit writes into the script header. At and Click work out
// pointer positions from this size, so with another one the clicks would miss their targets.
constexpr Vector2 SCREEN{1280, 720};

// Runs the whole program on a temporary copy of the shipped content, then judges the run by its
// exit code, its output and the levels.json it leaves behind. The shipped files themselves are not
// touched by a save.
class EditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(ShippedContentDir(), dir.path / "content", std::filesystem::copy_options::recursive);
        // Taken before the first run: the baseline for finding changes, and the text that tests
        // with several runs write back between them.
        original = dir.Read("content/levels.json");
    }
    // Plays the script's lines after the header.
    ProgramRun Edit(const std::vector<std::string>& lines, const std::string& extra = "") {
        // The closing "\n" stands outside the raw string on purpose. Inside it, it would be a
        // backslash and an n, and the header would run into the first script line.
        std::string script = R"({"version": 1, "editor": true, "screen": {"width": 1280, "height": 720}})" "\n";
        // An entry may itself hold more than one script line, as the result of Click does.
        for (const std::string& line : lines) script += line + "\n";
        dir.Write("script.jsonl", script);
        // The command is one string, so `extra` can carry an option together with its value, such
        // as "--level 31".
        return Sinkhole("edit --content " + (dir.path / "content").string() + " --replay " +
                        (dir.path / "script.jsonl").string() + " " + extra);
    }
    // Reads the file again at each call, so a call before Edit and one after it compare the two
    // saved states. Both numbers count from zero: Item(1, 2) is the third item of the second
    // level. An index out of range throws and fails the test.
    Level::ItemSave Item(int level, int item) {
        OpenedLevels opened = ParseLevelsDocument(dir.Read("content/levels.json"), "levels.json");
        return opened.document.levels.at(static_cast<size_t>(level)).items.at(static_cast<size_t>(item)).value;
    }
    // A pointer line at a point of the ground.
    static std::string At(float x, float z, const char* more = "") {
        // Goes through the editor's own layout, so the tests name points in ground units. `more`
        // is put in before the closing brace and so has to start with a comma, as ", \"repeat\":
        // 2" does.
        const Vector2 p = EditorLayout(SCREEN).ToScreen(x, z);
        return "{\"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) + more + "}";
    }
    // Two script lines in one string: the press at the point, then the release. Without the
    // release the button would still be down when the next entry presses it.
    static std::string Click(Vector2 p) {
        return "{\"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) + ", \"held\": true}\n" +
               "{\"held\": false}";
    }

    TempDir dir;
    std::string original;
};

TEST_F(EditorProgramTest, DraggingAnItemMovesItOnTheGridAndSavesOnlyItsLines) {
    // Read before the run, since the save overwrites the file it comes from.
    const Level::ItemSave before = Item(1, 2);
    // Page Down goes from the first level to the second, where Item(1, 2) lives. The pointer is
    // brought over the item before the button goes down, and the drag passes a point in between
    // that must leave no trace in the result.
    const ProgramRun run = Edit({"{\"keys\": [\"Page Down\"]}", At(before.position.x, before.position.z),
                                 "{\"held\": true}", At(before.position.x + 0.6f, before.position.z + 1.1f),
                                 At(before.position.x + 1.0f, before.position.z + 2.0f, ", \"repeat\": 2"),
                                 "{\"held\": false}", "{\"keys\": [\"Ctrl+S\"]}"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Saved "), std::string::npos) << run.output;
    const Level::ItemSave after = Item(1, 2);
    // The first of the selection lands on the grid.
    EXPECT_NEAR(after.position.x, std::round((before.position.x + 1.0f) * 4) / 4, 1e-3);
    // Quarter units: a z of 3.1 dragged by 2 gives 5.1, times 4 is 20.4, rounded 20, so the item
    // lands at 5.0.
    EXPECT_NEAR(after.position.z, std::round((before.position.z + 2.0f) * 4) / 4, 1e-3);
    // Compared exactly: a drag over the ground has no part in the height, so the number must come
    // back unchanged.
    EXPECT_EQ(after.position.y, before.position.y);

    std::istringstream a(original), b(dir.Read("content/levels.json"));
    int changed = 0;
    for (std::string x, y; std::getline(a, x) && std::getline(b, y);) changed += x != y;
    EXPECT_EQ(changed, 2);  // the x and the z of that one item
}

TEST_F(EditorProgramTest, PlacedFromThePaletteThenUndoneAndRedone) {
    const EditorLayout layout(SCREEN);
    // Indices from ITEM_SHAPE_COUNT on are the obstacles, in the order of the shapes. One further
    // on is the sphere, which the shape and kind read back below confirm.
    const int sphereObstacle = ITEM_SHAPE_COUNT + 1;
    // The undo takes the placed item away and the redo brings it back. The R comes after that, so
    // the 15 degrees checked at the end also show that the redone item is the one the keys act on.
    const ProgramRun run = Edit({Click(layout.palette[sphereObstacle].Center()), At(2, 20), "{\"held\": true}",
                                 "{\"held\": false}", "{\"keys\": [\"Ctrl+Z\"]}", "{\"keys\": [\"Ctrl+Shift+Z\"]}",
                                 "{\"keys\": [\"R\", \"Ctrl+S\"]}"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    OpenedLevels opened = ParseLevelsDocument(dir.Read("content/levels.json"), "levels.json");
    OpenedLevels shipped = ParseLevelsDocument(original, "levels.json");
    // Measured against the shipped text, so the test does not depend on how many items the first
    // level has. It must hold before back() can be taken for the new item.
    ASSERT_EQ(opened.document.levels[0].items.size(), shipped.document.levels[0].items.size() + 1);
    const Level::ItemSave placed = opened.document.levels[0].items.back().value;
    EXPECT_EQ(placed.item, ItemShape::Sphere);
    EXPECT_EQ(placed.type, ItemKind::Obstacle);
    // The point 2, 20 lies on the quarter grid already, so snapping leaves it as it was clicked.
    EXPECT_NEAR(placed.position.x, 2, 1e-3);
    EXPECT_NEAR(placed.position.z, 20, 1e-3);
    EXPECT_NEAR(placed.rotation.y, 15, 1e-3);
}

TEST_F(EditorProgramTest, ATypedValueThatBreaksARuleIsMarkedAndNeverSaved) {
    const EditorLayout layout(SCREEN);
    const Level::ItemSave first = Item(0, 0);
    // Selects the item, clicks the first value field and types 9 over it. Return commits the
    // value, so the save that follows meets a level that breaks a rule.
    const ProgramRun run = Edit({At(first.position.x, first.position.z), "{\"held\": true}", "{\"held\": false}",
                                 Click(layout.fields[0].Center()), "{\"keys\": [\"9\", \"Return\"]}",
                                 "{\"keys\": [\"Ctrl+S\"]}"});
    // A refused save is no failure of the program: it ends with 0, and the refusal shows in the
    // output and in the untouched file.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("not saved: the levels break 1 rules"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("changes that were not saved"), std::string::npos);
    EXPECT_TRUE(dir.Read("content/levels.json") == original);
}

TEST_F(EditorProgramTest, PlayTestsTheLevelAndComesBackWhereItWas) {
    const Level::ItemSave first = Item(0, 0);
    // F5 starts the play-test. After 30 frames the pointer is held at the middle of the 1280 by
    // 720 screen, then let go for 60 frames, so the game gets real input before Escape leaves it.
    const ProgramRun run = Edit({At(first.position.x, first.position.z), "{\"held\": true}", "{\"held\": false}",
                                 "{\"keys\": [\"F5\"]}", "{\"repeat\": 30}", "{\"x\": 640, \"y\": 360, \"held\": true}",
                                 "{\"held\": false, \"repeat\": 60}", "{\"keys\": [\"Escape\"]}",
                                 "{\"keys\": [\"Delete\", \"Ctrl+S\"]}"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Play-testing level 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Back in the editor"), std::string::npos);
    // The selection was kept through the play-test: Delete took the item chosen before it.
    OpenedLevels opened = ParseLevelsDocument(dir.Read("content/levels.json"), "levels.json");
    OpenedLevels shipped = ParseLevelsDocument(original, "levels.json");
    ASSERT_EQ(opened.document.levels[0].items.size() + 1, shipped.document.levels[0].items.size());
    // Position 0 means that the text written from the parsed document begins with the whole saved
    // file, so reading and writing it again changes none of it.
    EXPECT_EQ(LevelsText(opened.document).find(dir.Read("content/levels.json")), 0u);
}

TEST_F(EditorProgramTest, TheBotChecksTheEditedLevelInTheBackground) {
    // Only five frames follow F6, yet the verdict has to be in the output: a check still running
    // when the script ends must not be lost.
    const ProgramRun run = Edit({"{\"keys\": [\"F6\"]}", "{\"repeat\": 5}"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Bot check of level 1: pass, cleared in"), std::string::npos) << run.output;
}

TEST_F(EditorProgramTest, ARecordingPlaysBackToTheSameFile) {
    const Level::ItemSave item = Item(0, 0);
    const std::string recording = (dir.path / "recorded.jsonl").string();
    // The first run plays the script and records it. The recording must then produce the same file
    // from the same starting point, with a drag, a duplicate, a turn and a save in it.
    ASSERT_EQ(Edit({At(item.position.x, item.position.z), "{\"held\": true}",
                    At(item.position.x + 1, item.position.z, ", \"repeat\": 4"), "{\"held\": false}",
                    "{\"keys\": [\"Ctrl+D\", \"Shift+R\", \"Ctrl+S\"]}", "{\"repeat\": 2}"},
                   "--record " + recording)
                  .exitCode,
              0);
    const std::string saved = dir.Read("content/levels.json");
    // Without a real change the comparison at the end would hold even for a recording that does
    // nothing.
    ASSERT_TRUE(saved != original);
    // Back to the starting file, or the replay would apply the same edits a second time on top of
    // the first.
    dir.Write("content/levels.json", original);
    // Not through Edit, which would write a script of its own and replay that one.
    const ProgramRun again = Sinkhole("edit --content " + (dir.path / "content").string() + " --replay " + recording);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(dir.Read("content/levels.json") == saved);
}

TEST_F(EditorProgramTest, ClosingWithUnsavedChangesAsksFirst) {
    struct Case {
        std::string answer;
        bool saved;
        std::string says;
    };
    // One run for each answer to the question. The shipped file holds 30 levels and Ctrl+N adds
    // one, so 31 in the file means that the new level was saved.
    for (const Case& c : std::vector<Case>{{"Save", true, "Saved "},
                                           {"Discard", false, "The changes were discarded"},
                                           {"Cancel", false, "stopped with changes that were not saved"}}) {
        // The lines after the close matter for Cancel: the editor goes on, plays the script to its
        // end and stops there with the new level still unsaved.
        const ProgramRun run = Edit({"{\"keys\": [\"Ctrl+N\"]}", "{\"close\": true}", "{\"repeat\": 3}",
                                     "{\"keys\": [\"F1\"]}", "{\"repeat\": 3}"},
                                    "--dialog-answers " + c.answer);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Unsaved changes"), std::string::npos) << run.output;
        OpenedLevels opened = ParseLevelsDocument(dir.Read("content/levels.json"), "levels.json");
        EXPECT_EQ(opened.document.levels.size(), c.saved ? 31u : 30u) << c.answer;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.answer << run.output;
        // After "Save" the file holds 31 levels. Left so, the "Discard" run would find 31 where it
        // expects 30.
        dir.Write("content/levels.json", original);
    }
}

TEST_F(EditorProgramTest, BadInputIsRefusedWithAClearMessage) {
    struct Case {
        std::string extra;
        std::string levels;  // written over levels.json first, when given
        int exitCode;
        std::string says;
    };
    // Exit code 2 stands for a bad argument, 3 for bad file contents.
    const std::vector<Case> cases = {
        {"--level 31", "", 2, "holds 30 levels"},
        {"--level x", "", 2, "--level takes a level number"},
        {"--level", "", 2, "--level takes a level number"},
        {"--screenshot", "", 2, "--screenshot takes a value"},
        {"", "{\"levels\": [", 3, "not JSON"},
    };
    for (const Case& c : cases) {
        // The text is not put back afterwards, so the case that breaks levels.json has to stay
        // behind those that need the 30 levels.
        if (!c.levels.empty()) dir.Write("content/levels.json", c.levels);
        const ProgramRun run = Edit({}, c.extra);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.extra << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.extra << run.output;
    }
    // Scripts from outside: a field of another type or size is refused, never thrown or overflowed.
    for (const auto& [script, says] : std::vector<std::pair<std::string, std::string>>{
             {"{\"version\": 1, \"editor\": true}\n{\"held\": 3}\n", "line 2: \"held\" must be true or false"},
             {"{\"version\": 1, \"editor\": \"yes\"}\n", "line 1: the header must say"},
             {"{\"version\": 1e300, \"editor\": true}\n", "line 1: the header must say"},
             {"{\"version\": 1, \"editor\": true}\n{\"x\": 1e300}\n", "line 2: \"x\" must be a number"},
             {"{\"version\": 1, \"editor\": true}\n{}\n{\"repeat\": 9223372036854775807}\n",
              "line 3: the script is longer than 1,000,000 frames"},
             {"{\"version\": 1, \"editor\": true}\n{\"repeat\": 18446744073709551615}\n",
              "line 2: the script is longer than 1,000,000 frames"},
             {"{\"version\": 1, \"editor\": true}\n{\"repeat\": 0}\n", "line 2: \"repeat\" must be a whole number"}}) {
        dir.Write("script.jsonl", script);
        const ProgramRun run = Sinkhole("edit --content " + (dir.path / "content").string() + " --replay " +
                                        (dir.path / "script.jsonl").string());
        EXPECT_EQ(run.exitCode, 3) << script << run.output;
        EXPECT_NE(run.output.find(says), std::string::npos) << script << run.output;
    }
}

}  // namespace
