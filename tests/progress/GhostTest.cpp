// The ghost's file: the run recording format, read back as it was written; a damaged one is no ghost.
#include <gtest/gtest.h>

#include <fstream>

#include "progress/Ghost.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

class GhostTest : public EngineTest {
protected:
    std::filesystem::path File() const { return GhostFile(temp.path, 4); }
    void Write(const std::string& text) const {
        std::filesystem::create_directories(File().parent_path());
        std::ofstream(File()) << text;
    }

    TempDir temp;
};

TEST_F(GhostTest, ReadsBackWhatWasWrittenAndFollowsItBetweenSamples) {
    GhostRun run;
    run.Add(0.25f, {1, 2});
    run.Add(0.5f, {2, 4});
    run.Add(0.75f, {2, 5});
    ASSERT_TRUE(WriteGhost(File(), run, 4));
    std::optional<GhostRun> read = ReadGhost(File());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->holes.size(), 3u);
    size_t cursor = 0;
    EXPECT_EQ(read->At(0, cursor), Vector2(1, 2));  // before the first sample: where it began
    EXPECT_NEAR(read->At(0.375f, cursor).x, 1.5f, 1e-4);
    EXPECT_NEAR(read->At(0.375f, cursor).y, 3.0f, 1e-4);
    EXPECT_EQ(read->At(9, cursor), Vector2(2, 5));      // after the last: where it ended
    EXPECT_NEAR(read->At(0.6f, cursor).y, 4.4f, 1e-4);  // and back again

    // The file is a recording: a header with the level in its stored values, a frame line per sample.
    std::ifstream in(File());
    std::string header;
    std::getline(in, header);
    EXPECT_NE(header.find("\"version\":1"), std::string::npos);
    EXPECT_NE(header.find("\"settings_current level\""), std::string::npos);
    std::string frame;
    std::getline(in, frame);
    EXPECT_EQ(frame, "{\"dt\":0.25,\"hole\":[1.0,2.0]}");
}

TEST_F(GhostTest, ADamagedFileIsNoGhostAndIsRemovedWithOneWarning) {
    const char* damaged[] = {
        "",                                                                 // empty
        "not json\n",                                                       // no header
        "{\"version\":2,\"screen\":{}}\n{\"dt\":0.25,\"hole\":[1,2]}\n",    // another version
        "{\"version\":1,\"screen\":{}}\n",                                  // no run
        "{\"version\":1,\"screen\":{}}\n{\"dt\":0.25,\"hole\":[1]}\n",      // a hole with one number
        "{\"version\":1,\"screen\":{}}\n{\"dt\":-1,\"hole\":[1,2]}\n",      // a step back in time
        "{\"version\":1,\"screen\":{}}\n{\"dt\":0.25,\"hole\":[1e9,2]}\n",  // far off the ground
        "{\"version\":1,\"screen\":{}}\n{\"dt\":0.25,\"hole\":[1,2]}\n{\"dt\":0.25,\"ho",  // cut short
    };
    for (const char* text : damaged) {
        Write(text);
        log.Clear();
        EXPECT_FALSE(ReadGhost(File())) << text;
        EXPECT_EQ(log.Count("Progress: the ghost"), 1u) << text;
        EXPECT_FALSE(std::filesystem::exists(File())) << text;
    }
    log.Clear();
    EXPECT_FALSE(ReadGhost(File()));  // no file: no ghost, and nothing to say
    EXPECT_FALSE(log.Contains("Progress:"));
}

TEST(GhostRunTest, KeepsAtMostAnHourOfSamples) {
    GhostRun run;
    for (size_t i = 0; i < GhostRun::MAX_SAMPLES + 10; ++i) run.Add(static_cast<float>(i), {});
    EXPECT_EQ(run.holes.size(), GhostRun::MAX_SAMPLES);
}

}  // namespace
