// The network's views as the interface renderer draws them: the creative's colours and picture where the
// layout puts them, the banner along its edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../AdsSdkTestSupport.h"
#include "platform/render/Screen.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/ui/gl/UiRenderer.h"
#include "support/gl/GlTestContext.h"

namespace {

constexpr int WIDTH = 270;
constexpr int HEIGHT = 480;

// Allows 0.1 in each channel, about 25 steps of 255, for blending and rounding; alpha is not
// compared.
bool Near(Color a, unsigned rgb) {
    Color b = Color::FromHex(rgb);
    return std::abs(a.r - b.r) < 0.1f && std::abs(a.g - b.g) < 0.1f && std::abs(a.b - b.b) < 0.1f;
}

class AdViewsDrawTest : public AdsSdkTest {
protected:
    void SetUp() override {
        // The context must be current before the target and the renderer are made. Without one the
        // test is skipped, not failed.
        if (!gltest::MakeContextCurrent()) GTEST_SKIP() << "no GL context can be made here";
        target = std::make_unique<gltest::OffscreenTarget>(WIDTH, HEIGHT);
        ASSERT_TRUE(target->Complete());
        // The screen gets the size of the target, so layout positions and the pixels read back
        // share one scale.
        Screen::SetResolution(WIDTH, HEIGHT);
        engine.System<UiRenderer>();
        std::string creative = Creative("c", "interstitial");
        // Inserting before the last character puts the colours inside the creative's closing
        // brace.
        creative.insert(creative.size() - 1, R"(, "colors": {"background": "#00ff00"})");
        std::string banner = Creative("b", "banner");
        banner.insert(banner.size() - 1, R"(, "colors": {"background": "#ff00ff"})");
        UseFeed(WriteFeed(Feed({creative, banner})));
        Initialize();
    }
    // The resolution outlives the test, so it is set back here, even after a skipped one.
    ~AdViewsDrawTest() override { Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    gltest::Pixels Render() {
        // Clearing to black first means that whatever the step does not draw reads back as black.
        target->Clear(Color::Black());
        engine.Step();
        return target->Read();
    }

    std::unique_ptr<gltest::OffscreenTarget> target;
};

TEST_F(AdViewsDrawTest, AnInterstitialCoversTheScreenWithItsCreative) {
    Load(AdFormat::Interstitial, "inter");
    sdk.ShowInterstitial("inter", "p");
    gltest::Pixels pixels = Render();
    const Rect all{0, 0, WIDTH, HEIGHT};
    // The background shows around the card; the picture (red over blue) fills its part of the screen.
    EXPECT_TRUE(Near(pixels.At(5, HEIGHT / 2), 0x00ff00));
    const Rect picture{WIDTH * 0.1f, HEIGHT * 0.42f, WIDTH * 0.8f, HEIGHT * 0.42f};
    int red = pixels.Count(picture, [](Color c) { return Near(c, 0xff0000); });
    int blue = pixels.Count(picture, [](Color c) { return Near(c, 0x0000ff); });
    // Each colour fills half the picture, 0.5 of its area; asking for 0.4 leaves room at the
    // edges.
    EXPECT_GT(red, picture.width * picture.height * 0.4f);
    EXPECT_GT(blue, picture.width * picture.height * 0.4f);
    EXPECT_EQ(pixels.Count(all, [](Color c) { return Near(c, 0x000000); }), 0) << "nothing of the game shows";
}

TEST_F(AdViewsDrawTest, ABannerIsDrawnAlongItsEdgeOnly) {
    sdk.CreateBanner("ban", BannerPosition::BottomCenter);
    sdk.ShowBanner("ban");
    Seconds(settings.loadSeconds);
    gltest::Pixels pixels = Render();
    float height = AdViews::BannerHeight(Screen::Dpi());
    auto magenta = [](Color c) { return Near(c, 0xff00ff); };
    EXPECT_GT(pixels.Count({0, 0, WIDTH, height}, magenta), WIDTH * height * 0.3f);
    // Starts one pixel above the banner, as its height may end within a pixel row.
    EXPECT_EQ(pixels.Count({0, height + 1, WIDTH, HEIGHT - height - 1}, magenta), 0);
    // The middle still has the clear colour, so the banner covers nothing there.
    EXPECT_TRUE(Near(pixels.At(WIDTH / 2, HEIGHT / 2), 0x000000));
}

}  // namespace
