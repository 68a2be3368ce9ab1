// Runs the built program the way a player or QA would, and checks what it says and how it exits.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunSinkhole.h"
#include "platform/sdk/analytics/EventOutbox.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

// Runs the built program as a separate process through Sinkhole, one command line at a time, and
// judges it by its exit code, its printed output and the files it leaves behind. Each test gets a
// fresh temporary folder with the data folder's path inside it. Runs within one test share that
// folder, so their order matters: an earlier run or a prefs command leaves what a later one reads.
// The exit codes are part of what is checked: 0 for a run that went well, 2 for a wrong command
// line, 3 for content that cannot be used, and 1 for other refusals, such as a missing key or no
// display.
class ProgramTest : public ::testing::Test {
protected:
    // The single quotes make a shell pass the path as one argument even when it holds spaces.
    std::string DataDir() const { return "--data-dir '" + dataDir.string() + "'"; }
    TempDir temp;
    // Must stay declared after temp, because members are initialised in the order of their
    // declaration and this one reads temp.path. Only the path is made here, not the folder: some
    // tests check that a run creates it, or that it does not.
    std::filesystem::path dataDir = temp.path / "data";
};

TEST_F(ProgramTest, HeadlessRunStopsAfterTheAskedFrames) {
    ProgramRun run = Sinkhole("--headless --frames 30 " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stopped after 30 frames"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.sqlite3"));
}

TEST_F(ProgramTest, SecondsCountSimulatedTime) {
    // Two seconds must come out as 120 frames, so a headless frame stands for 1/60 s of simulated
    // time, however long it really takes.
    ProgramRun run = Sinkhole("--headless --seconds 2 " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stopped after 120 frames"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, UsageErrorsExitWithTwo) {
    ProgramRun run = Sinkhole("--frames nope");
    EXPECT_EQ(run.exitCode, 2);
    // The whole output is compared, not searched, so one extra line printed before or after the
    // refusal fails the test.
    EXPECT_EQ(run.output, "sinkhole: --frames takes a whole number of at least 1\nTry 'sinkhole --help'.\n");
    EXPECT_EQ(Sinkhole("--help").exitCode, 0);
    // An unknown prefs command counts as a usage error, 2, which keeps it apart from the 1 that
    // prefs get answers for a key that is not stored.
    EXPECT_EQ(Sinkhole(DataDir() + " prefs frobnicate").exitCode, 2);
}

TEST_F(ProgramTest, MissingContentFolderExitsWithThree) {
    ProgramRun run = Sinkhole("--headless --frames 1 --content /nonexistent/content " + DataDir());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find("/nonexistent/content"), std::string::npos);
}

TEST_F(ProgramTest, MalformedContentExitsWithThreeNamingTheFile) {
    std::filesystem::path content = dataDir / "content";
    // Creates the data folder on the way to its subfolder. An ofstream makes no folders, so
    // without this the write below would quietly produce no file.
    std::filesystem::create_directories(content);
    { std::ofstream(content / "localization.json") << R"({"en": {"game.stage": 5}})"; }
    // The file is valid JSON with a number where a text belongs, so the run has to get past
    // parsing, and its message must name both the file and the key.
    ProgramRun run = Sinkhole("--headless --frames 1 --content '" + content.string() + "' " + DataDir());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find("localization.json"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game.stage"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, SettingsFaultsNameTheSetting) {
    // A wrong setting on the command line is a usage error and exits with 2, while a wrong one in
    // the content's settings.json, below, exits with 3.
    ProgramRun usage = Sinkhole("--headless --frames 1 --setting app.identifier=x " + DataDir());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("app.identifier"), std::string::npos) << usage.output;

    std::filesystem::path content = dataDir / "content";
    // Only the parent is created, as the recursive copy makes the content folder itself but not
    // the folders above it.
    std::filesystem::create_directories(dataDir);
    // A full copy of the shipped content leaves settings.json, replaced after it, as the one file
    // that can stop the run.
    std::filesystem::copy(SINKHOLE_SHIPPED_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    { std::ofstream(content / "settings.json") << R"({"ads.sdkKey": "secret", "stats.baseAddress": 7})"; }
    ProgramRun file = Sinkhole("--headless --frames 1 --content '" + content.string() + "' " + DataDir());
    EXPECT_EQ(file.exitCode, 3);
    // The file's other setting has a text value, so the message has to pick out stats.baseAddress,
    // whose value is the number 7.
    EXPECT_NE(file.output.find("settings.json: setting stats.baseAddress must be a text"), std::string::npos)
        << file.output;

    ProgramRun help = Sinkhole("--help");
    EXPECT_NE(help.output.find("store.webAddress"), std::string::npos) << "--help lists the settings";
}

TEST_F(ProgramTest, RemoteConfigurationIsFetchedAtStart) {
    std::filesystem::create_directories(dataDir);
    { std::ofstream(dataDir / "config.json") << R"({"inter_delay": "12"})"; }
    ProgramRun run = Sinkhole("--headless --frames 120 --setting remoteConfig.url=file://" +
                              (dataDir / "config.json").string() + " " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("dependencyStatus  Available"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Remote data loaded and ready (last fetch time "), std::string::npos)
        << run.output;

    ProgramRun events = Sinkhole(DataDir() + " events list");
    EXPECT_EQ(events.exitCode, 0) << events.output;
    // The data folder exists by now, so the 2 comes from the unknown command and not from a
    // missing folder, which would give 1.
    EXPECT_EQ(Sinkhole(DataDir() + " events purge").exitCode, 2);
}

TEST_F(ProgramTest, WaitingEventsGoToTheCollectorAndASilentOneNeverHoldsTheExit) {
    {
        // The block ends the test's own hold on the outbox before the program is started on the
        // same data folder.
        std::string error;
        auto outbox = EventOutbox::Open(dataDir, error);
        ASSERT_NE(outbox, nullptr) << error;
        // The time is in nanoseconds since 1970. The same digits must turn up in the request body
        // further down, there as a JSON text.
        outbox->Add(1'700'000'000'000'000'000, "level_complete",
                    R"([{"key":"event.name","value":{"stringValue":"level_complete"}}])");
    }
    TestHttpServer silent;
    silent.Answer("/v1/logs", TestHttpServer::Reply::Silent());
    auto start = std::chrono::steady_clock::now();
    ProgramRun stalled = Sinkhole(
        "--headless --frames 60 --setting analytics.collectorUrl=" + silent.Url("") + " " + DataDir());
    EXPECT_EQ(stalled.exitCode, 0) << stalled.output;
    // The bound is in real time and taken from the steady clock, so a change of the system's time
    // during the run cannot upset it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the exit did not wait";
    // Exactly one request: the event was sent, and the missing answer led to no second try within
    // this run.
    EXPECT_EQ(silent.ReceivedCount(), 1u);
    ProgramRun waiting = Sinkhole(DataDir() + " events list");
    // An event that got no answer must stay stored. The tabs on both sides match the name as a
    // whole column of the listing.
    EXPECT_NE(waiting.output.find("\tlevel_complete\t"), std::string::npos) << "kept: " << waiting.output;

    TestHttpServer collector;
    collector.Answer("/v1/logs", TestHttpServer::Reply::Text(200));
    ProgramRun run =
        Sinkhole("--headless --realtime --frames 30 --setting analytics.collectorUrl=" + collector.Url("") +
                 " " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Stops the test when nothing arrived, as the next check reads the first request.
    ASSERT_EQ(collector.ReceivedCount(), 1u);
    EXPECT_NE(collector.ReceivedRequests()[0].body.find(R"("timeUnixNano":"1700000000000000000")"),
              std::string::npos);
    // The event that outlived the silent collector is gone once this one has answered 200, so the
    // listing prints nothing at all.
    EXPECT_EQ(Sinkhole(DataDir() + " events list").output, "") << "taken by the collector";
}

TEST_F(ProgramTest, PrefsToolEditsTheStoreTheGameReads) {
    // The key contains a space, hence the inner quotes: without them the shell would split it into
    // two arguments.
    ASSERT_EQ(Sinkhole(DataDir() + " prefs set 'settings_current level' text 4").exitCode, 0);
    ProgramRun get = Sinkhole(DataDir() + " prefs get 'settings_current level'");
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.output, "4\n");
    EXPECT_EQ(Sinkhole(DataDir() + " prefs delete 'settings_current level'").exitCode, 0);
    EXPECT_EQ(Sinkhole(DataDir() + " prefs get 'settings_current level'").exitCode, 1);
}

// A plain headless run has nothing that ends it; it says so at once, and a Ctrl-C ends it cleanly.
TEST_F(ProgramTest, AnEndlessHeadlessRunSaysHowToEndIt) {
    // timeout sends the interrupt, as Ctrl-C would, after two real seconds. With --preserve-status
    // it passes on the program's own exit code instead of its usual 124, so the 0 below is the
    // game's. The binary stands inside the command, so Sinkhole must not put it in front.
    ProgramRun run = Sinkhole(
        "timeout --preserve-status -s INT 2 " + std::string(SINKHOLE_BINARY) + " --headless " + DataDir(),
        /*prefixBinary=*/false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Headless: 0 frames played; runs until interrupted (Ctrl-C), or use --frames, "
                              "--seconds or --autoplay"),
              std::string::npos)
        << run.output;
    // A run with a frame limit ends by itself and must not print the hint.
    EXPECT_EQ(Sinkhole("--headless --frames 2 " + DataDir()).output.find("until interrupted"),
              std::string::npos);
}

// One line a second of simulated time, in the game's words rather than its state names.
TEST_F(ProgramTest, VerboseLinesComeOnceASecondInTheGamesWords) {
    // Six seconds are played but only the stamps 1 to 5 are checked, so nothing depends on whether
    // a line still comes on the run's last frame.
    ProgramRun run = Sinkhole("--headless --autoplay --levels 1 --seconds 6 --verbose " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (int second = 1; second <= 5; ++second) {
        const std::string stamp = "t=" + std::to_string(second) + "s level 1: ";
        const size_t first = run.output.find(stamp);
        EXPECT_NE(first, std::string::npos) << stamp << "\n" << run.output;
        // Looks for a second copy just behind the first. When there is no first, npos + 1 wraps
        // round to 0 and the search simply fails again, so only the check above reports it.
        EXPECT_EQ(run.output.find(stamp, first + 1), std::string::npos) << stamp << "\n" << run.output;
    }
    EXPECT_NE(run.output.find(" absorbed"), std::string::npos) << run.output;
    // The search minds upper and lower case: "first stage" may appear in a line, the state name
    // "First" may not.
    for (const char* internal : {"First", "Second", "Changing", "GameNotActive"})
        EXPECT_EQ(run.output.find(internal), std::string::npos) << internal << "\n" << run.output;
}

// A log file shared by several runs: each run begins with a line of its own, and every line has its time.
TEST_F(ProgramTest, LogFilesStampEveryLineAndMarkEachRun) {
    const std::filesystem::path file = temp.path / "game.log";
    // Both runs are given the same file, and the two run lines counted below show that the second
    // run adds to it instead of replacing it.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(Sinkhole("--headless --frames 3 --log '" + file.string() + "' " + DataDir()).exitCode, 0);
    std::ifstream in(file);
    int runs = 0, lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        // 2026-12-24T12:30:01.123Z
        ASSERT_GE(line.size(), 25u) << line;
        // The stamp takes 24 characters, at 0 to 23, with the Z as its last. The length check
        // before asks for 25, so these positions exist and something follows the stamp.
        EXPECT_EQ(line[4], '-');
        EXPECT_EQ(line[10], 'T');
        EXPECT_EQ(line[23], 'Z') << line;
        // Adds 1 for a line that marks the start of a run and 0 for others. The mark repeats the
        // arguments as they were given.
        runs += line.find("===== sinkhole --headless --frames 3") != std::string::npos;
    }
    EXPECT_EQ(runs, 2);
    EXPECT_GT(lines, 4);
}

// The ad account key given on the command line reaches nothing the run writes or prints: not the log's run
// line, the recording, the verbose lines, a usage error or the usage text. Where a setting is echoed the key
// shows as set.
TEST_F(ProgramTest, TheAdKeyIsWrittenNowhere) {
    // Distinctive enough that the program would not write it by chance, so finding it means that
    // the argument got through.
    const std::string key = "K3y-0f-th3-4d-n3tw0rk";
    const std::string setting = " --setting ads.sdkKey=" + key + " ";
    const std::string log = "--log '" + (temp.path / "game.log").string() + "' ";
    std::string printed;
    // Collects what each of the runs below prints, so that one search at the end covers them
    // together.
    auto run = [&](const std::string& args) {
        ProgramRun r = Sinkhole(args);
        printed += r.output;
        return r;
    };
    EXPECT_EQ(run("--headless --autoplay --levels 1 --verbose" + setting + log + "--record '" +
                  (temp.path / "run.jsonl").string() + "' " + DataDir())
                  .exitCode,
              0)
        << printed;
    // The same setting written as one argument with an equals sign, a second spelling in which the
    // key has to be hidden.
    EXPECT_EQ(run("--headless --frames 2 --setting=ads.sdkKey=" + key + " " + log + DataDir()).exitCode, 0);
    EXPECT_EQ(run("--headless --frames nope" + setting + log + DataDir()).exitCode, 2);
    // Here --setting was forgotten and the key is part of a stray argument. The run is refused,
    // and the refusal must not repeat that argument's value.
    EXPECT_EQ(run("--headless ads.sdkKey=" + key + " " + DataDir()).exitCode, 2);
    EXPECT_EQ(run("--help" + setting).exitCode, 0);

    EXPECT_EQ(printed.find(key), std::string::npos) << printed;
    int files = 0;
    // Walks the whole temporary folder, which holds the log, the recording and the data folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator matter: without them this line would
        // declare a function instead of building a string.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
    }
    // Without this the search would also pass if the runs had written no files at all.
    EXPECT_GE(files, 3) << "the log, the recording and the store were written";
    std::ifstream in(temp.path / "game.log");
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One mark for each spelling of the setting. The text --log behind it shows that just the
    // value was replaced and the arguments after it kept.
    EXPECT_NE(logged.find("--setting ads.sdkKey=(set) --log"), std::string::npos) << logged;
    EXPECT_NE(logged.find("--setting=ads.sdkKey=(set) --log"), std::string::npos) << logged;
}

// "2026-12-24T12:30:01.123Z ..." as a point in time.
std::chrono::system_clock::time_point Stamp(const std::string& line) {
    std::tm utc{};
    // The format ends at the seconds, so parsing stops at the dot and still succeeds. A line
    // without a stamp records a failure and the function goes on.
    if (strptime(line.c_str(), "%Y-%m-%dT%H:%M:%S", &utc) == nullptr) ADD_FAILURE() << line;
    // timegm reads the fields as UTC, where mktime would shift them by the machine's time zone.
    // Characters 20 to 22 are the milliseconds: "2026-12-24T12:30:01.123Z" gives 123.
    return std::chrono::system_clock::from_time_t(timegm(&utc)) +
           std::chrono::milliseconds(std::stoi(line.substr(20, 3)));
}

// A headless run's time of day starts at the real time and advances with its frames, however fast they come.
TEST_F(ProgramTest, HeadlessTimeOfDayFollowsTheFrames) {
    const std::filesystem::path file = temp.path / "game.log";
    const auto started = std::chrono::system_clock::now();
    ASSERT_EQ(Sinkhole("--headless --seconds 600 --log '" + file.string() + "' " + DataDir()).exitCode, 0);
    const auto ended = std::chrono::system_clock::now();
    std::ifstream in(file);
    std::string first, last;
    // The first line goes to first and each later one overwrites last. A log of one line leaves
    // last empty, which the next check catches.
    for (std::string line; std::getline(in, line);) (first.empty() ? first : last) = line;
    ASSERT_FALSE(last.empty());
    // Rounded down to the second because stamps carry only milliseconds: a run started at 01.1234
    // may be stamped 01.123, which is slightly earlier.
    EXPECT_GE(Stamp(first), std::chrono::floor<std::chrono::seconds>(started)) << first;
    EXPECT_LE(Stamp(first), ended) << first;
    const auto logged = Stamp(last) - Stamp(first);
    EXPECT_GE(logged, std::chrono::seconds(600)) << first << "\n" << last;
    // The log must span the 600 simulated seconds, plus at most the real time that the whole run
    // took.
    EXPECT_LT(logged, std::chrono::seconds(600) + (ended - started)) << first << "\n" << last;
}

// Removes the variables through which a display, or a fixed SDL video driver, could be found, so
// the tests behave the same on a desktop. The binary is already part of the result, so callers
// pass prefixBinary=false.
std::string WithoutADisplay(const std::string& args) {
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER " +
           std::string(SINKHOLE_BINARY) + " " + args;
}

// Without a display a screenshot is drawn offscreen; neither the video nor the sound libraries' own
// complaints reach the player, and a screenshot is announced once.
TEST_F(ProgramTest, NoLibraryNoiseWithoutADisplay) {
    const std::string shot = (temp.path / "frame.png").string();
    for (const std::string& args : {std::string("--headless --frames 3"), "--screenshot '" + shot + "'"}) {
        ProgramRun run = Sinkhole(WithoutADisplay(args + " " + DataDir()), /*prefixBinary=*/false);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const char* noise : {"ALSA lib", "XDG_RUNTIME_DIR", "Screenshot:"})
            EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << "\n" << run.output;
    }
}

// A window nobody can see would wait for ever on the consent dialog: without a display the game says how
// to run headless instead, whatever else was asked.
TEST_F(ProgramTest, WithoutADisplayTheGameSaysHowToRunHeadless) {
    for (const char* args : {"", "--autoplay --levels 1", "--frames 5"}) {
        ProgramRun run = Sinkhole(WithoutADisplay(std::string(args) + " " + DataDir()), /*prefixBinary=*/false);
        EXPECT_EQ(run.exitCode, 1) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("no display found"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
        // All three runs share this folder path, so it is still missing after the last only if
        // none of them created it.
        EXPECT_FALSE(std::filesystem::exists(dataDir)) << "nothing started";
    }
}

// A window manager that draws a frame (openbox, under an Xvfb of the test's own) must not move the window
// by the frame's extents from one run to the next.
TEST_F(ProgramTest, TheWindowReopensWhereItWasLeft) {
    const std::string game = std::string(SINKHOLE_BINARY) + " " + DataDir();
    // Prints x and y on a line each. The game's own output is thrown away, so these pairs are all
    // that a good run prints.
    const std::string where = game + " prefs get window_x; " + game + " prefs get window_y; ";
    const std::string run = game + " --frames 20 --consent ads=false,analytics=false >/dev/null 2>&1; ";
    // xvfb-run -a picks a free display number. The inner shell starts openbox in the background
    // and gives it a second to come up before the first window opens. The escaped $! is left alone
    // by the outer shell, so that the inner one replaces it with openbox's process number and can
    // end it.
    ProgramRun runs = Sinkhole("xvfb-run -a -s '-screen 0 1600x1200x24' sh -c \"openbox >/dev/null 2>&1 & "
                               "sleep 1; " + run + where + run + where + run + where + "kill \\$!\"",
                               /*prefixBinary=*/false);
    std::istringstream lines(runs.output);
    std::vector<std::string> places;
    for (std::string x, y; std::getline(lines, x) && std::getline(lines, y);) places.push_back(x + "," + y);
    ASSERT_EQ(places.size(), 3u) << runs.output;
    // Later places are compared with the first, so a shift repeated at each start cannot hide as a
    // small step.
    EXPECT_EQ(places[1], places[0]) << runs.output;
    EXPECT_EQ(places[2], places[0]) << runs.output;
}

// A window that does not wait for the display paces its frames itself: every frame lasts at least one
// refresh of the display. Only a lower bound is checked, as a busy machine makes frames longer, never shorter.
TEST_F(ProgramTest, WithoutVsyncTheWindowPacesItsFramesToTheDisplay) {
    const std::filesystem::path log = temp.path / "game.log", recording = temp.path / "run.jsonl";
    ProgramRun run = Sinkhole("xvfb-run -a -s '-screen 0 1600x1200x24' " + std::string(SINKHOLE_BINARY) +
                                  " --no-vsync --frames 40 --consent ads=false,analytics=false --log '" +
                                  log.string() + "' --record '" + recording.string() + "' " + DataDir(),
                              /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream logFile(log);
    const std::string logText{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
    EXPECT_NE(logText.find(", vsync off as asked"), std::string::npos) << logText;
    const std::string paced = "Frames: paced to ";
    const size_t at = logText.find(paced);
    ASSERT_NE(at, std::string::npos) << logText;
    // stoi reads the digits after the mark and stops at whatever follows them. The rate must be
    // above 0, as the interval below divides by it.
    const int rate = std::stoi(logText.substr(at + paced.size()));
    ASSERT_GT(rate, 0) << logText;

    std::ifstream lines(recording);
    std::vector<double> deltas;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json frame = nlohmann::json::parse(line);
        // Lines without a dt, such as the header, are no frames and are passed over. What remains
        // must be one line for each of the 40 frames.
        if (frame.contains("dt")) deltas.push_back(frame["dt"].get<double>());
    }
    ASSERT_EQ(deltas.size(), 40u);
    // A nanosecond's rounding of the interval aside.
    const double interval = 1.0 / rate - 1e-6;
    // At 60 Hz, for example, each dt has to reach about 0.0166657 s.
    for (size_t frame = 0; frame < deltas.size(); ++frame)
        EXPECT_GE(deltas[frame], interval) << "frame " << frame + 1 << " of a display at " << rate << " Hz";
}

TEST_F(ProgramTest, ListingAMissingDataFolderSaysSo) {
    // The tools run one after the other on the same missing folder. The second gets the same
    // answer only if the first did not create it.
    for (const char* tool : {"prefs list", "events list"}) {
        ProgramRun run = Sinkhole(DataDir() + " " + tool);
        EXPECT_EQ(run.exitCode, 1) << tool;
        EXPECT_EQ(run.output, "sinkhole: no data folder " + dataDir.string() + " (nothing was ever saved there)\n");
    }
    // A single frame is enough to create the folder, after which both listings succeed.
    ASSERT_EQ(Sinkhole("--headless --frames 1 " + DataDir()).exitCode, 0);
    EXPECT_EQ(Sinkhole(DataDir() + " events list").exitCode, 0);
    EXPECT_EQ(Sinkhole(DataDir() + " prefs list").exitCode, 0);
}

}  // namespace
