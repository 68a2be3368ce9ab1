// Runs the built program the way a player or QA would, and checks what it says and how it exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunSinkhole.h"
#include "support/TempDir.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    std::string DataDir() const { return "--data-dir '" + dataDir.string() + "'"; }
    TempDir temp;
    std::filesystem::path dataDir = temp.path / "data";
};

TEST_F(ProgramTest, HeadlessRunStopsAfterTheAskedFrames) {
    ProgramRun run = Sinkhole("--headless --frames 30 " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stopped after 30 frames"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.sqlite3"));
}

TEST_F(ProgramTest, SecondsCountSimulatedTime) {
    ProgramRun run = Sinkhole("--headless --seconds 2 " + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stopped after 120 frames"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, UsageErrorsExitWithTwo) {
    ProgramRun run = Sinkhole("--frames nope");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: sinkhole"), std::string::npos);
    EXPECT_EQ(Sinkhole("--help").exitCode, 0);
    EXPECT_EQ(Sinkhole(DataDir() + " prefs frobnicate").exitCode, 2);
}

TEST_F(ProgramTest, MissingContentFolderExitsWithThree) {
    ProgramRun run = Sinkhole("--headless --frames 1 --content /nonexistent/content " + DataDir());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find("/nonexistent/content"), std::string::npos);
}

TEST_F(ProgramTest, MalformedContentExitsWithThreeNamingTheFile) {
    std::filesystem::path content = dataDir / "content";
    std::filesystem::create_directories(content);
    { std::ofstream(content / "localization.json") << R"({"en": {"game.stage": 5}})"; }
    ProgramRun run = Sinkhole("--headless --frames 1 --content '" + content.string() + "' " + DataDir());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find("localization.json"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game.stage"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, SettingsFaultsNameTheSetting) {
    ProgramRun usage = Sinkhole("--headless --frames 1 --setting app.identifier=x " + DataDir());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("app.identifier"), std::string::npos) << usage.output;

    std::filesystem::path content = dataDir / "content";
    std::filesystem::create_directories(dataDir);
    std::filesystem::copy(SINKHOLE_SHIPPED_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    { std::ofstream(content / "settings.json") << R"({"ads.sdkKey": "secret", "stats.baseAddress": 7})"; }
    ProgramRun file = Sinkhole("--headless --frames 1 --content '" + content.string() + "' " + DataDir());
    EXPECT_EQ(file.exitCode, 3);
    EXPECT_NE(file.output.find("settings.json: setting stats.baseAddress must be a text"), std::string::npos)
        << file.output;

    ProgramRun help = Sinkhole("--help");
    EXPECT_NE(help.output.find("store.webAddress"), std::string::npos) << "--help lists the settings";
}

TEST_F(ProgramTest, PrefsToolEditsTheStoreTheGameReads) {
    ASSERT_EQ(Sinkhole(DataDir() + " prefs set 'settings_current level' text 4").exitCode, 0);
    ProgramRun get = Sinkhole(DataDir() + " prefs get 'settings_current level'");
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.output, "4\n");
    EXPECT_EQ(Sinkhole(DataDir() + " prefs delete 'settings_current level'").exitCode, 0);
    EXPECT_EQ(Sinkhole(DataDir() + " prefs get 'settings_current level'").exitCode, 1);
}

}  // namespace
