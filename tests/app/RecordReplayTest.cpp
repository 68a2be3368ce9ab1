// --record writes a run's inputs, --replay plays them back headless to the same state digest; input
// scripts can be written by hand, and a broken file is refused naming its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunSinkhole.h"
#include "app/RunRecording.h"
#include "support/TempDir.h"

namespace {

// The consent plugin's answers given, so that no consent dialog stands in front of the start menu.
constexpr const char* HEADER =
    R"({"version": 1, "seed": 7, "screen": {"width": 1080, "height": 1920, "dpi": 420},)"
    R"( "consent": "ads=false,analytics=false"})";
// A valid frame of about a sixtieth of a second that sets no pointer field. The broken-file cases
// use it to fill a script, so that the fault being looked for lies in another line.
constexpr const char* FRAME = R"({"dt": 0.0166667})";

class RecordReplayTest : public ::testing::Test {
protected:
    // The command goes through a shell, so the quotes keep a path with spaces as one argument. A
    // path must not itself contain a single quote.
    std::string Quoted(const std::filesystem::path& path) const { return "'" + path.string() + "'"; }

    // The stream closes on return, so the text is complete on disk before a caller hands the path
    // on. An empty list leaves an empty file, which the "has no header line" case relies on, and a
    // name used twice overwrites the earlier script.
    std::filesystem::path Write(const std::string& name, const std::vector<std::string>& lines) const {
        std::filesystem::path file = temp.path / name;
        std::ofstream out(file);
        for (const std::string& line : lines) out << line << "\n";
        return file;
    }

    // Line ends are dropped and the last one adds no empty entry, so back() is the digest line and
    // Write(name, Lines(file)) gives the same lines again.
    static std::vector<std::string> Lines(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The frames a replay of the recording plays, in order, walked as the replay walks them.
    static std::vector<RecordedFrame> Played(const Recording& recording) {
        std::vector<RecordedFrame> frames;
        for (FrameCursor cursor(recording); static_cast<std::int64_t>(frames.size()) < recording.frameCount;
             cursor.Next())
            frames.push_back(cursor.Frame());
        return frames;
    }

    // The digest a run ended with, from its last line.
    static std::string Digest(const ProgramRun& run) {
        const std::string mark = "state digest: ";
        // Searches from the end, so an earlier mention of the mark in the output does not count.
        // Without a mark the result is empty, which the callers have to tell apart from a digest.
        size_t at = run.output.rfind(mark);
        if (at == std::string::npos) return "";
        std::string rest = run.output.substr(at + mark.size());
        // 17 is the 16 characters of the digest and the line end after it. More text printed
        // behind the digest fails here.
        EXPECT_EQ(rest.size(), 17u) << "the digest ends the output:\n" << run.output;
        return rest.substr(0, 16);
    }

    TempDir temp;
};

TEST_F(RecordReplayTest, AnAutoplayRunReplaysToTheSameStateEveryTime) {
    const std::string data = "--data-dir " + Quoted(temp.path / "data");
    // The run starts from stored progress, which the file carries to the replay.
    ASSERT_EQ(Sinkhole(data + " prefs set 'settings_current level' text 3").exitCode, 0);
    // The recording lies beside the data folder, not in it, and the replays below are given only
    // this file.
    const std::filesystem::path file = temp.path / "run.jsonl";
    ProgramRun recorded = Sinkhole("--headless --autoplay --levels 2 --record " + Quoted(file) + " " + data);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string digest = Digest(recorded);
    // Without this check two runs that both print no digest would compare equal below, as empty
    // strings.
    ASSERT_EQ(digest.size(), 16u) << recorded.output;

    std::vector<std::string> lines = Lines(file);
    ASSERT_GT(lines.size(), 100u);
    EXPECT_NE(lines.front().find(R"("store":[{"key":"settings_current level","kind":"text","value":"3"})"),
              std::string::npos)
        << lines.front();
    // The file closes with the same 16 characters that the run printed, which gives a replay
    // something to compare its own end state with.
    EXPECT_EQ(lines.back(), R"({"digest":")" + digest + R"("})");

    // The second round would show a replay that leaves something behind which changes the next
    // one.
    for (int replay = 0; replay < 2; ++replay) {
        ProgramRun run = Sinkhole("--replay " + Quoted(file));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Digest(run), digest) << run.output;
    }
    // Stored level 3 and the two levels played by --levels 2 make 5. Reading it after the replays
    // also shows that they did not move it on.
    EXPECT_EQ(Sinkhole(data + " prefs get 'settings_current level'").output, "5\n")
        << "the recorded run kept its progress; the replays kept theirs to themselves";

    // A replay that ends elsewhere than its recording says so and fails.
    lines.back() = R"({"digest":"0000000000000000"})";
    // Only the digest line is exchanged, so the header and frames still play to the end and the
    // comparison alone fails. That gives exit code 1, apart from 3 for a file that cannot be read
    // and 2 for arguments that do not go together.
    ProgramRun diverged = Sinkhole("--replay " + Quoted(Write("diverged.jsonl", lines)));
    EXPECT_EQ(diverged.exitCode, 1) << diverged.output;
    EXPECT_NE(diverged.output.find("ended in another state than its recording"), std::string::npos)
        << diverged.output;
}

// A recording is shared with testers: the ad account key given for the run stays out of it (only that it
// was set), the run's other settings are kept for the replay.
TEST_F(RecordReplayTest, TheAdAccountKeyNeverReachesTheRecording) {
    const std::filesystem::path file = temp.path / "run.jsonl";
    ProgramRun recorded = Sinkhole("--headless --frames 5 --setting ads.sdkKey=k3y-0f-the-account"
                                   " --setting consent.publisherId=pub-1234 --record " +
                                   Quoted(file) + " --data-dir " + Quoted(temp.path / "data"));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::vector<std::string> lines = Lines(file);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(R"x("settings":["ads.sdkKey=(set)","consent.publisherId=pub-1234"])x"),
              std::string::npos)
        << lines.front();
    for (const std::string& line : lines) EXPECT_EQ(line.find("k3y-0f-the-account"), std::string::npos) << line;
}

// A tester's script: wait half a second, tap the start menu, then hold and drag to the right.
TEST_F(RecordReplayTest, AHandWrittenScriptPlays) {
    // Both scripts last 150 frames, here in one line and below as 30 + 1 + 1 + 1 + 117. At
    // 0.0166667 s each that is 2.5 s, enough to reach the "t=2s" report looked for in the output.
    // The tap is frame 31 down and frame 32 up; frame 33 presses again, and the last line names no
    // "held", so the drag stays pressed.
    const std::vector<std::string> still = {HEADER, R"({"dt": 0.0166667, "repeat": 150})"};
    const std::vector<std::string> playing = {
        HEADER,
        R"({"dt": 0.0166667, "repeat": 30})",
        R"({"dt": 0.0166667, "x": 540, "y": 960, "held": true})",
        R"({"dt": 0.0166667, "held": false})",
        R"({"dt": 0.0166667, "held": true})",
        R"({"dt": 0.0166667, "x": 700, "y": 960, "repeat": 117})",
    };
    ProgramRun idle = Sinkhole("--verbose --replay " + Quoted(Write("still.jsonl", still)));
    ProgramRun tapped = Sinkhole("--verbose --replay " + Quoted(Write("playing.jsonl", playing)));
    ASSERT_EQ(idle.exitCode, 0) << idle.output;
    ASSERT_EQ(tapped.exitCode, 0) << tapped.output;
    EXPECT_NE(idle.output.find("stopped after 150 frames"), std::string::npos) << idle.output;
    EXPECT_NE(tapped.output.find("stopped after 150 frames"), std::string::npos) << tapped.output;
    EXPECT_NE(idle.output.find("t=2s level 1: start menu, waiting for a tap"), std::string::npos)
        << idle.output;
    EXPECT_NE(tapped.output.find("t=2s level 1: first stage"), std::string::npos) << tapped.output;
    // Header, frame count and frame times are the same, so the pointer input is what sets the two
    // end states apart.
    EXPECT_NE(Digest(idle), Digest(tapped));
}

// Scripts of faults found from the keyboard and in a wide window (tests/app/replays): each ends with the
// level played and the hole steered where a player would have it.
TEST_F(RecordReplayTest, TheKeyboardAndWideWindowScriptsEndWhereAPlayerWould) {
    struct Case {
        const char* script;
        const char* level;  // the start of the state line
        float minX, minZ;   // the hole is at least this far
    };
    const Case cases[] = {
        // The consent dialog and the start menu answered by the keyboard, with steering keys held first.
        {"start-menu-keyboard", "level 1, First", 3.5f, 0},
        // Tab along the menu to SKIP, then NEXT clicked while the menu sinks away (it takes no more keys):
        // the
        // next level's menu still starts it.
        {"skip-then-next", "level 2, First", 3.5f, 0},
        // One drag up the height of a 1280 x 720 window crosses the playground.
        {"wide-window-steering", "level 1, First", 0, 8.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ProgramRun run = Sinkhole("--replay " + Quoted(std::filesystem::path(SINKHOLE_REPLAYS_DIR) /
                                                       (std::string(c.script) + ".jsonl")));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const size_t state = run.output.find("state: ");
        ASSERT_NE(state, std::string::npos) << run.output;
        EXPECT_EQ(run.output.compare(state + 7, std::strlen(c.level), c.level), 0)
            << run.output.substr(state);
        float x = 0, y = 0, z = 0;
        const size_t hole = run.output.find("hole at (", state);
        ASSERT_EQ(std::sscanf(run.output.c_str() + hole, "hole at (%f, %f, %f)", &x, &y, &z), 3);
        EXPECT_GE(x, c.minX);
        EXPECT_GE(z, c.minZ);
    }
}

// Keys and pads are written beside the pointer and read back as the same presses.
TEST_F(RecordReplayTest, KeysAndTheSteeringHeldAreRecordedAndReplayed) {
    const std::vector<std::string> script = {
        HEADER,
        R"({"dt": 0.0166667, "repeat": 30})",
        R"({"dt": 0.0166667, "keys": ["confirm"]})",
        R"({"dt": 0.0166667, "steer": [1, 0], "repeat": 20})",
        R"({"dt": 0.0166667, "steer": [0, 0.5], "keys": ["tab", "left"]})",
    };
    LoadedRecording loaded = LoadRecording(Write("keys.jsonl", script));
    ASSERT_EQ(loaded.error, "");
    const std::vector<RecordedFrame> frames = Played(loaded.recording);
    ASSERT_EQ(frames.size(), 52u);
    EXPECT_TRUE(frames[30].controls.confirm);
    EXPECT_FALSE(frames[31].controls.confirm);
    EXPECT_EQ(frames[31].controls.steer, (Vector2{1, 0}));
    EXPECT_EQ(frames[50].controls.steer, (Vector2{1, 0})) << "a repeat holds the steering";
    EXPECT_EQ(frames[51].controls.cycle, 1);
    EXPECT_EQ(frames[51].controls.navigate, (Vector2{-1, 0}));

    ProgramRun played = Sinkhole("--replay " + Quoted(Write("keys.jsonl", script)));
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("First, 0 absorbed"), std::string::npos) << played.output;
    // Each wrong line is refused naming what is wrong.
    for (const char* bad : {R"({"dt": 0.01, "keys": ["jump"]})", R"({"dt": 0.01, "keys": "confirm"})",
                            R"({"dt": 0.01, "steer": [3, 0]})", R"({"dt": 0.01, "steer": [1]})"}) {
        ProgramRun refused = Sinkhole("--replay " + Quoted(Write("bad-keys.jsonl", {HEADER, bad})));
        EXPECT_EQ(refused.exitCode, 3) << bad;
        EXPECT_NE(refused.output.find("line 2"), std::string::npos) << refused.output;
    }
}

TEST_F(RecordReplayTest, ABrokenFileIsRefusedNamingItsLine) {
    struct Case {
        std::vector<std::string> lines;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {{}, "has no header line"},
        {{HEADER}, "has no frames"},
        {{"{", FRAME}, "line 1: is not valid JSON"},
        {{R"({"version": 2, "seed": 7, "screen": {"width": 1080, "height": 1920, "dpi": 420}})", FRAME},
         "line 1: format version 2 cannot be read"},
        {{R"({"version": 1, "screen": {"width": 1080, "height": 1920, "dpi": 420}})", FRAME},
         "line 1: \"seed\" is missing"},
        {{R"({"version": 1, "seed": 7, "screen": {"width": 0, "height": 1920, "dpi": 420}})", FRAME},
         "line 1: \"screen\": \"width\" must be a whole number from 1 to 16384"},
        {{R"({"version": 1, "seed": 7, "screen": 6667})", FRAME}, "line 1: \"screen\": must be a JSON object"},
        {{R"({"version": 1, "seed": 7, "screen": {"width": 9, "height": 9, "dpi": 9}, "settings": ["x=1"]})",
          FRAME},
         "line 1: \"settings\": "},
        {{R"({"version": 1, "seed": 7, "screen": {"width": 9, "height": 9, "dpi": 9}, "store": [{"key": "k", "kind": "int", "value": "2.5"}]})",
          FRAME},
         "line 1: \"store\" entry \"k\" is not a valid int"},
        {{R"({"version": 1, "seed": 7, "screen": {"width": 9, "height": 9, "dpi": 9}, "utc": 9223372036854775807})",
          FRAME},
         "line 1: \"utc\" must be a whole number from 0 to 4102444800000"},
        {{HEADER, R"({"dt": -1})"}, "line 2: \"dt\" must be a number from 0 to 10"},
        {{HEADER, FRAME, R"({"dt": 0.02, "x": 5})"}, "line 3: \"x\" and \"y\" come together"},
        {{HEADER, R"({"dt": 0.02, "held": 1})"}, "line 2: \"held\" must be true or false"},
        {{HEADER, R"({"dt": 0.02, "repeat": 0})"}, "line 2: \"repeat\" must be a whole number from 1"},
        {{HEADER, "[1, 2]"}, "line 2: must be a JSON object"},
        {{HEADER, FRAME, R"({"digest": "00"})", FRAME}, "line 4: follows the digest line"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::filesystem::path file = Write("case" + std::to_string(i) + ".jsonl", cases[i].lines);
        LoadedRecording loaded = LoadRecording(file);
        EXPECT_NE(loaded.error.find(file.string()), std::string::npos) << i << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(cases[i].mentions), std::string::npos) << i << ": " << loaded.error;
    }

    ProgramRun run = Sinkhole("--replay " + Quoted(Write("bad.jsonl", {HEADER, R"({"dt": "soon"})"})));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("bad.jsonl: line 2: \"dt\""), std::string::npos) << run.output;
    EXPECT_EQ(Sinkhole("--replay " + Quoted(temp.path / "missing.jsonl")).exitCode, 3);
    EXPECT_EQ(Sinkhole("--replay x.jsonl --autoplay").exitCode, 2) << "the file is what plays";
}

// Frames a file leaves out of a line keep the pointer where it was; presses come from "held" changing.
TEST_F(RecordReplayTest, LeftOutFieldsKeepThePointer) {
    LoadedRecording loaded = LoadRecording(Write(
        "pointer.jsonl",
        {HEADER, R"({"dt": 0.02, "x": 10, "y": 20, "held": true})", R"({"dt": 0.03, "repeat": 2})",
         R"({"dt": 0.02, "held": false, "x": 1, "y": 2})", R"({"dt": 0.02, "down": true, "up": true})"}));
    ASSERT_EQ(loaded.error, "");
    const std::vector<RecordedFrame> f = Played(loaded.recording);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_TRUE(f[0].pointer.held && f[0].pointer.wentDown && !f[0].pointer.wentUp);
    for (size_t i : {1, 2}) {
        EXPECT_DOUBLE_EQ(f[i].delta, 0.03);
        EXPECT_EQ(f[i].pointer.position, (Vector2{10, 20}));
        EXPECT_TRUE(f[i].pointer.held && !f[i].pointer.wentDown && !f[i].pointer.wentUp) << i;
    }
    EXPECT_TRUE(!f[3].pointer.held && f[3].pointer.wentUp && !f[3].pointer.wentDown);
    EXPECT_EQ(f[3].pointer.position, (Vector2{1, 2}));
    // A tap inside one frame: down and up at once, and not held after.
    EXPECT_TRUE(!f[4].pointer.held && f[4].pointer.wentDown && f[4].pointer.wentUp);
}

// A repeat is kept as a count: a file of a few lines that plays for days takes no more memory than its
// lines, and the whole replay is held to its limit, repeats counted.
TEST_F(RecordReplayTest, ARepeatIsACountUpToTheLimitOfTheWholeReplay) {
    const std::int64_t quarter = Recording::MAX_FRAMES / 4;
    std::vector<std::string> lines = {HEADER, R"({"dt": 0.0166667, "keys": ["confirm"]})"};
    for (std::int64_t rest : {quarter, quarter, quarter, quarter - 1})
        lines.push_back(R"({"dt": 0.0166667, "steer": [1, 0], "repeat": )" + std::to_string(rest) + "}");
    LoadedRecording loaded = LoadRecording(Write("long.jsonl", lines));
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.recording.frameCount, Recording::MAX_FRAMES);
    EXPECT_EQ(loaded.recording.lines.size(), 5u) << "each line is stored once";

    // The first line's press is played once; the repeats that follow hold the steering.
    FrameCursor cursor(loaded.recording);
    EXPECT_TRUE(cursor.Frame().controls.confirm);
    cursor.Next();
    EXPECT_FALSE(cursor.Frame().controls.confirm);
    EXPECT_EQ(cursor.Frame().controls.steer, (Vector2{1, 0}));

    lines.push_back(FRAME);
    const std::filesystem::path tooLong = Write("too-long.jsonl", lines);
    loaded = LoadRecording(tooLong);
    EXPECT_EQ(loaded.error, tooLong.string() + ": line 7: makes the recording longer than 67108864 frames");
}

}  // namespace
