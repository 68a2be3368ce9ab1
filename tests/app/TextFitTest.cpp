// Every caption of a button, and every word of the outside libraries' dialogs, ad views and ad-break screen,
// fits its box in every shipped language on a 540 x 960 window, measured with the faces and pixel sizes the
// interface's renderer uses. The renderer shrinks a text that is too wide; a translation may lean on that
// only so far, or it becomes hard to read next to the others.
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "ads/LoadingScreenPopup.h"
#include "core/GameScreens.h"
#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/render/Screen.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/consent/ConsentDialog.h"
#include "platform/sdk/social/SocialClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/gl/TextRules.h"
#include "platform/ui/gl/TextTextures.h"
#include "support/EngineTest.h"
#include "support/ShippedContent.h"

namespace {

// The least share of its size a caption may be shrunk to.
constexpr float LEAST_SHRINK = 0.7f;

class TextFitTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, GetParam()), "");
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        std::ifstream in(ShippedContentDir() / "game.json");
        const nlohmann::json fonts = nlohmann::json::parse(in).at("fonts");
        faces = {fonts.at("bold").get<std::string>(), fonts.at("regular").get<std::string>()};
        Screen::SetResolution(540, 960);
    }
    void TearDown() override {
        Localization::Load(ShippedContentDir() / Localization::FILE_NAME);
        TTF_Quit();
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // The label's width in pixels at this size.
    int Width(const Text& text, int pixelSize) const {
        const std::string& path = FaceOf(text.FontName()) == FontFace::Bold ? faces.bold : faces.regular;
        TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
        EXPECT_NE(font, nullptr) << path;
        if (font == nullptr) return 0;
        // The widest of its lines.
        int widest = 0;
        std::istringstream lines(text.GetText());
        for (std::string line; std::getline(lines, line);) {
            int width = 0, height = 0;
            TTF_SizeUTF8(font, line.c_str(), &width, &height);
            widest = std::max(widest, width);
        }
        TTF_CloseFont(font);
        return widest;
    }

    // The label's text, as its canvas scales it, shrunk no further than the renderer may.
    void ExpectFits(const Text& text) const {
        const Canvas* canvas = nullptr;
        for (const Transform* t = &text.transform(); t != nullptr && canvas == nullptr; t = t->Parent())
            canvas = t->gameObject().GetComponent<Canvas>();
        ASSERT_NE(canvas, nullptr) << text.gameObject().Name();
        const float scale = canvas->ScaleFactor();
        const int room = static_cast<int>(text.rectTransform()->LocalRect().width * scale);
        // The renderer shrinks no further than its smallest size, and cuts what is still too wide.
        const float size = static_cast<float>(text.FontSize()) * scale;
        const int smallest =
            std::max(static_cast<int>(size * LEAST_SHRINK + 0.5f), TextTextures::MIN_PIXEL_SIZE);
        EXPECT_LE(Width(text, smallest), room)
            << GetParam() << ": \"" << text.GetText() << "\" on " << text.gameObject().Name();
    }

    // Every label under root that has a text.
    int ExpectAllFit(const GameObject& root) const {
        int labels = 0;
        for (const Text* text : root.GetComponentsInChildren<Text>(true)) {
            if (text->GetText().empty()) continue;
            ++labels;
            ExpectFits(*text);
        }
        return labels;
    }

    UiFontPaths faces;
};

// The start menu's call to play fits, within the playground's rim, at a phone's shape and a desktop's.
TEST_P(TextFitTest, TheTapHintFitsThePlayground) {
    for (const auto& [width, height] : {std::pair{540, 960}, std::pair{1280, 720}}) {
        Screen::SetResolution(width, height);
        const ScreensLayout screens = BuildGameScreens({});
        Frames(1);
        for (const Text* text : screens.root->GetComponentsInChildren<Text>(true))
            if (text->gameObject().Name() == "TapHint") {
                ExpectFits(*text);
                // At a phone's shape the ground's rim stands about a twentieth of the width in from each
                // edge at the hint's height: the hint keeps clear of it.
                const float room = text->rectTransform()->ScreenRect().width;
                EXPECT_LE(room, 0.9f * static_cast<float>(std::min(width, height * 9 / 16)));
            }
        Destroy(screens.root);
        Frames(1);
    }
}

TEST_P(TextFitTest, EveryButtonCaptionFitsItsButton) {
    ScreensSettings settings;
    settings.developerRow = true;
    const ScreensLayout screens = BuildGameScreens(settings);
    int captions = 0;
    for (const Text* text : screens.root->GetComponentsInChildren<Text>(true)) {
        const Transform* parent = text->transform().Parent();
        if (parent == nullptr || parent->gameObject().GetComponent<Button>() == nullptr) continue;
        if (text->GetText().empty()) continue;
        ++captions;
        ExpectFits(*text);
    }
    EXPECT_GE(captions, 10) << "the captions were not found";
}

// The creatives' own words come from the feed and are left empty here.
TEST_P(TextFitTest, TheDialogsAndAdViewsFitTheirWords) {
    ConsentDialog* consent = ConsentDialog::Open({});
    EXPECT_EQ(ExpectAllFit(consent->gameObject()), 8);
    consent->adsChoice->onClick.Invoke();
    ExpectFits(*ModalDialog::Caption(*consent->adsChoice));

    SocialClient::Init({});
    Frames(1);
    SocialClient::LogInWithReadPermissions({}, {});
    ASSERT_NE(SocialClient::ContinueButton(), nullptr);
    EXPECT_EQ(ExpectAllFit(*engine.FindObject("SocialLoginDialog")), 4);

    GameObject* ads = GameObject::Create("Ads");
    const AdViews views;
    const HouseCreative creative;
    const FullscreenView rewarded = views.MakeFullscreen(*ads, creative, AdFormat::Rewarded);
    rewarded.close->gameObject().SetActive(true);
    EXPECT_EQ(ExpectAllFit(*rewarded.root), 3) << "the action, the tag and the close button";
    for (const std::string& line :
         {Localization::Format("ads.reward_in", {"30"}), Localization::Word("ads.reward_earned")}) {
        rewarded.countdown->SetText(line);
        ExpectFits(*rewarded.countdown);
    }
    // The banner's strip follows the density: a desktop window's is thin.
    for (float dpi : {96.0f, 420.0f}) {
        Screen::SetDpi(dpi);
        EXPECT_EQ(ExpectAllFit(*views.MakeBanner(*ads, creative, BannerPosition::BottomCenter).root), 1)
            << dpi;
    }
    EXPECT_EQ(ExpectAllFit(*views.MakeDebugger(*ads).root), 2);

    LoadingScreenPopup* adBreak = LoadingScreenPopup::Build({});
    EXPECT_EQ(ExpectAllFit(*adBreak->_panel), 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values("en", "de", "fr", "es"));

}  // namespace
