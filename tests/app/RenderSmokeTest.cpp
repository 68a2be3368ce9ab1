// A few frames of autoplay drawn in a real window (under Xvfb when there is no display) and saved to a PNG:
// by its pixel statistics the picture must show a scene, not a blank or broken frame.
#include <unistd.h>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "RunSinkhole.h"
#include "app/ContactSheet.h"
#include "app/GameContent.h"
#include "platform/engine/Random.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

struct Pixel {
    float r, g, b;
    float Luma() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
    float Saturation() const {
        float hi = std::max({r, g, b}), lo = std::min({r, g, b});
        return hi <= 0 ? 0 : (hi - lo) / hi;
    }
};

class Picture {
public:
    explicit Picture(const std::filesystem::path& file) {
        unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 3);
        if (data == nullptr) return;
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({data[3 * i] / 255.0f, data[3 * i + 1] / 255.0f, data[3 * i + 2] / 255.0f});
        stbi_image_free(data);
    }
    // The share of pixels in the rectangle (in pixels) that pass the test.
    template <class Test>
    float ShareIn(Test test, int left, int top, int w, int h) const {
        int hits = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) hits += test(pixels[static_cast<size_t>(y * width + x)]);
        return static_cast<float>(hits) / static_cast<float>(std::max(1, w * h));
    }
    // The share of pixels in rows [top, bottom) (0 = the top of the picture) that pass the test.
    template <class Test>
    float Share(Test test, float top = 0, float bottom = 1) const {
        int first = static_cast<int>(top * height), last = static_cast<int>(bottom * height), hits = 0;
        for (int y = first; y < last; ++y)
            for (int x = 0; x < width; ++x) hits += test(pixels[static_cast<size_t>(y * width + x)]);
        return static_cast<float>(hits) / static_cast<float>(std::max(1, (last - first) * width));
    }
    size_t DistinctColours() const {
        std::set<int> colours;
        for (const Pixel& p : pixels)
            colours.insert(int(p.r * 15) * 256 + int(p.g * 15) * 16 + int(p.b * 15));
        return colours.size();
    }

    int width = 0, height = 0, channels = 0;
    std::vector<Pixel> pixels;
};

std::string DisplayPrefix() {
    // CI has no display: the same code path as a desktop runs under Xvfb.
    if (std::getenv("DISPLAY") != nullptr) return "";
    // Tests run side by side; starting each one's search for a free display at its own number keeps two
    // of them from taking the same one at once.
    return "xvfb-run -a -n " + std::to_string(100 + getpid() % 400) + " -s '-screen 0 1280x1024x24' ";
}

TEST(RenderSmokeTest, AWindowOpensAsLargeAsItWasLeft) {
    TempDir dir;
    const std::string data = " --data-dir '" + dir.path.string() + "'";
    auto play = [&](const std::string& args) {
        return Sinkhole(DisplayPrefix() + std::string(SINKHOLE_BINARY) + " --frames 3" + data + args,
                        /*prefixBinary=*/false);
    };
    ProgramRun first = play(" --width 600 --height 700");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(Sinkhole(data + " prefs get window_width").output.find("600"), std::string::npos);
    ProgramRun second = play("");
    EXPECT_NE(second.output.find("Window: 600x700"), std::string::npos) << second.output;
    // A remembered size no window can use is brought within bounds.
    ASSERT_EQ(Sinkhole(data + " prefs set window_width int 5").exitCode, 0);
    ProgramRun third = play("");
    EXPECT_NE(third.output.find("Window: 160x700"), std::string::npos) << third.output;
}

// Two installs opened as a player opens them start from seeds of their own, and their recordings say which;
// headless the seed stays the fixed one.
TEST(RenderSmokeTest, APlayersRunSeedsFromTheSystemAndRecordsTheSeed) {
    TempDir dir;
    auto seedOf = [&](const std::string& name, const std::string& args) {
        const std::filesystem::path file = dir.path / (name + ".jsonl");
        ProgramRun run =
            Sinkhole(DisplayPrefix() + std::string(SINKHOLE_BINARY) + " --frames 3 --data-dir '" +
                         (dir.path / name).string() + "' --record '" + file.string() + "'" + args,
                     /*prefixBinary=*/false);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::ifstream in(file);
        std::string header;
        std::getline(in, header);
        const size_t at = header.find("\"seed\":");
        return at == std::string::npos ? std::string() : header.substr(at, header.find(',', at) - at);
    };
    const std::string first = seedOf("first", ""), second = seedOf("second", "");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(seedOf("headless", " --headless"), "\"seed\":" + std::to_string(Random::DEFAULT_SEED));
}

TEST(RenderSmokeTest, AutoplayFrameShowsGroundSeaInterfaceAndADarkHole) {
    TempDir dir;
    std::filesystem::path shot = dir.path / "frame.png";
    ProgramRun run =
        Sinkhole(DisplayPrefix() + std::string(SINKHOLE_BINARY) + " --screenshot '" + shot.string() +
                     "' --screenshot-frame 60 --autoplay --seed 3 --data-dir '" + dir.path.string() + "'",
                 /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture picture(shot);
    ASSERT_EQ(picture.width, 540);
    ASSERT_EQ(picture.height, 960);

    // Not blank: a real scene has many colours.
    EXPECT_GT(picture.DistinctColours(), 60u);
    // The ground: a large pale, unsaturated area in the middle of the screen.
    EXPECT_GT(picture.Share([](Pixel p) { return p.Luma() > 0.75f && p.Saturation() < 0.15f; }, 0.25f, 0.85f),
              0.3f);
    // The sea: saturated colour around the level, above the first playground.
    EXPECT_GT(picture.Share([](Pixel p) { return p.Saturation() > 0.3f && p.Luma() < 0.75f; }, 0, 0.2f),
              0.2f);
    // The interface: the level badges and buttons are strongly saturated; their labels white.
    EXPECT_GT(picture.Share([](Pixel p) { return p.Saturation() > 0.5f; }, 0.88f, 1), 0.1f);
    // Drawn over the scene: the first stage's badge at the top left shows its number in white, where the
    // scene has only the sea.
    const auto white = [](Pixel p) { return std::min({p.r, p.g, p.b}) > 0.95f; };
    EXPECT_GT(picture.ShareIn(white, 20, 25, 90, 85), 0.003f) << "the interface is hidden";
    // The hole: a patch of near black, several hundred pixels wide.
    EXPECT_GT(picture.Share([](Pixel p) { return p.Luma() < 0.06f; }) * 540 * 960, 800);
}

// The scene draws one instanced call per pair of material and mesh, plus one for the shadows: the border
// and gate pieces share the cube, the items of one shape share theirs. Level 15 holds the most pieces.
TEST(RenderSmokeTest, ASceneDrawsOncePerMaterialAndMesh) {
    TempDir dir;
    const std::string data = " --data-dir '" + dir.path.string() + "'";
    ASSERT_EQ(Sinkhole(data + " prefs set 'settings_current level' text 15").exitCode, 0);
    ProgramRun run =
        Sinkhole(DisplayPrefix() + std::string(SINKHOLE_BINARY) + " --stats --seconds 2.5" + data,
                 /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int draws = 0, pairs = 0, shadows = 0;
    const size_t line = run.output.rfind(" fps, ");
    ASSERT_NE(line, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + line,
                          " fps, %d scene draw calls (%d material-mesh pairs, %d shadow pass)", &draws,
                          &pairs, &shadows),
              3)
        << run.output;
    EXPECT_EQ(draws, pairs + shadows);
    EXPECT_EQ(shadows, 1);
    EXPECT_LE(draws, 18);
}

// The start menu drawn at each screen shape the game supports, phones and desktop windows alike: a real
// scene at the asked size, with the hole showing in the lower half.
TEST(RenderSmokeTest, TheStartMenuDrawsAtEveryScreenShape) {
    struct Shape {
        const char* name;
        int width, height;
    };
    const Shape shapes[] = {
        {"9-21", 450, 1050}, {"9-16", 540, 960}, {"3-4", 720, 960}, {"4-3", 960, 720}, {"16-9", 1280, 720}};
    // Its own folder: the suites of several checkouts may run at once.
    TempDir temp;
    const std::filesystem::path& dir = temp.path;
    // One display server for all of them.
    std::string runs;
    for (const Shape& shape : shapes) {
        if (!runs.empty()) runs += " && ";
        runs += std::string(SINKHOLE_BINARY) + " --screenshot '" + (dir / shape.name).string() +
                ".png' --screenshot-frame 30 --seed 3 --width " + std::to_string(shape.width) + " --height " +
                std::to_string(shape.height) + " --data-dir '" + (dir / "data").string() + "'";
    }
    ProgramRun run = Sinkhole(DisplayPrefix() + "sh -c \"" + runs + "\"", /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Picture picture(dir / (std::string(shape.name) + ".png"));
        ASSERT_EQ(picture.width, shape.width);
        ASSERT_EQ(picture.height, shape.height);
        EXPECT_GT(picture.DistinctColours(), 60u);
        EXPECT_GT(picture.Share([](Pixel p) { return p.Luma() < 0.06f; }, 0.5f, 1), 0.004f)
            << "the hole is seen below the middle";
    }
}

// Every level's two playgrounds from above: each tile of the sheet shows mostly pale ground.
TEST(RenderSmokeTest, TheContactSheetShowsBothPlaygroundsOfEveryLevel) {
    TempDir dir;
    const std::filesystem::path sheet = dir.path / "levels.png";
    ProgramRun run = Sinkhole(DisplayPrefix() + std::string(SINKHOLE_BINARY) + " --contact-sheet '" +
                                  sheet.string() + "' --data-dir '" + dir.path.string() + "'",
                              /*prefixBinary=*/false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const int levels = LoadGameContent(ShippedContentDir()).content.levels.LevelsAmount();
    Picture picture(sheet);
    ASSERT_EQ(picture.width, ContactSheetLayout::Width(levels));
    ASSERT_EQ(picture.height, ContactSheetLayout::Height(levels));
    using L = ContactSheetLayout;
    for (int n = 1; n <= levels; ++n) {
        for (int stage = 0; stage < 2; ++stage) {
            const float ground = picture.ShareIn(
                [](Pixel p) { return p.Luma() > 0.7f && p.Saturation() < 0.2f; },
                L::Left(n) + stage * (L::TILE_WIDTH + L::GAP), L::Top(n), L::TILE_WIDTH, L::TILE_HEIGHT);
            EXPECT_GT(ground, 0.35f) << "level " << n << ", playground " << stage + 1;
        }
    }
    // The player's progress is not touched by walking through the levels.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "prefs.sqlite3"));
}

}  // namespace
