// tools/levelgen.py run as a contributor would, in a copy of the tree so that the shipped levels stay
// untouched: --help explains and writes nothing, a plain run writes the levels the game then accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunSinkhole.h"
#include "app/GameContent.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

TEST(LevelGeneratorTest, HelpWritesNothingAndARunWritesLevelsTheGameAccepts) {
    const std::filesystem::path source = std::filesystem::path(SINKHOLE_README).parent_path();
    TempDir tree;
    std::filesystem::create_directories(tree.path / "tools");
    std::filesystem::create_directories(tree.path / "src" / "ground");
    std::filesystem::copy(source / "tools" / "levelgen.py", tree.path / "tools");
    std::filesystem::copy(source / "src" / "ground" / "GroundGenerator.h", tree.path / "src" / "ground");
    std::filesystem::copy(ShippedContentDir(), tree.path / "content",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path levels = tree.path / "content" / "levels.json";
    std::filesystem::remove(levels);
    const std::string script = "python3 '" + (tree.path / "tools" / "levelgen.py").string() + "'";

    for (const char* ask : {" --help", " -h", " --unknown"}) {
        ProgramRun help = Sinkhole(script + ask, /*prefixBinary=*/false);
        EXPECT_NE(help.output.find("usage:"), std::string::npos) << ask << ": " << help.output;
        EXPECT_FALSE(std::filesystem::exists(levels)) << ask;
    }
    ProgramRun run = Sinkhole(script, /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(std::filesystem::exists(levels));
    EXPECT_EQ(LoadGameContent(tree.path / "content").error, "");
}

}  // namespace
