// The editor drawn in a real window (under Xvfb when there is no display): the level from above under the
// panel, and a ring about what is selected.
#include <unistd.h>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>

#include "app/RunSinkhole.h"
#include "editor/EditorLayout.h"
#include "editor/LevelsDocument.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // The share of pixels in a ring about a point (screen pixels from the bottom left) brighter than `luma`.
    float BrightInRing(Vector2 centre, float inner, float outer, int luma) const {
        int bright = 0, all = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float d = std::hypot(x - centre.x, (height - 1 - y) - centre.y);
                if (d < inner || d > outer) continue;
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                ++all;
                bright += p[0] > luma && p[1] > luma && p[2] > luma;
            }
        return all == 0 ? 0 : static_cast<float>(bright) / all;
    }
};

Frame Load(const std::filesystem::path& file) {
    Frame frame;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &frame.width, &frame.height, &channels, 3);
    if (data == nullptr) return frame;
    frame.rgb.assign(data, data + static_cast<size_t>(frame.width) * frame.height * 3);
    stbi_image_free(data);
    return frame;
}

std::string DisplayPrefix() {
    if (std::getenv("DISPLAY") != nullptr) return "";
    return "xvfb-run -a -n " + std::to_string(100 + getpid() % 400) + " -s '-screen 0 1400x900x24' ";
}

TEST(EditorWindowTest, DrawsTheLevelWithARingAboutTheSelection) {
    TempDir dir;
    std::filesystem::copy(ShippedContentDir(), dir.path / "content", std::filesystem::copy_options::recursive);
    const Level::ItemSave item =
        ParseLevelsDocument(dir.Read("content/levels.json"), "levels.json").document.levels[0].items[0].value;
    const EditorLayout layout({1280, 720});
    const Vector2 at = layout.ToScreen(item.position.x, item.position.z);
    // Clicked on the item, or on bare ground beside the playground.
    auto draw = [&](Vector2 click, const std::string& name) {
        dir.Write(name + ".jsonl", R"({"version": 1, "editor": true, "screen": {"width": 1280, "height": 720}})"
                                   "\n{\"x\": " + std::to_string(click.x) + ", \"y\": " + std::to_string(click.y) +
                                       ", \"held\": true}\n{\"held\": false}\n{\"repeat\": 2}\n");
        const ProgramRun run = Sinkhole(DisplayPrefix() + SINKHOLE_BINARY + " edit --content " +
                                            (dir.path / "content").string() + " --replay " +
                                            (dir.path / (name + ".jsonl")).string() + " --screenshot " +
                                            (dir.path / (name + ".png")).string(),
                                        /*prefixBinary=*/false);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Load(dir.path / (name + ".png"));
    };
    const Frame selected = draw(at, "selected");
    const Frame bare = draw({at.x, 40}, "bare");
    ASSERT_EQ(selected.width, 1280);
    ASSERT_EQ(bare.width, 1280);
    const float radius = std::hypot(item.scale.x, item.scale.z) / 2 * layout.PixelsPerUnit();
    // The ring's band lies a few pixels outside the item's widest extent: white there, only with a selection.
    const float ring = selected.BrightInRing(at, radius + 1, radius + 4, 240);
    const float without = bare.BrightInRing(at, radius + 1, radius + 4, 240);
    EXPECT_GT(ring - without, 0.3f) << ring << " against " << without;
}

}  // namespace
