// Every caption of a button fits it in every shipped language on a 540 x 960 window, measured with the
// faces and pixel sizes the interface's renderer uses. The renderer shrinks a caption that is too wide; a
// translation may lean on that only so far, or it becomes hard to read next to the others.
#include <SDL2/SDL_ttf.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/GameScreens.h"
#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/gl/TextRules.h"
#include "support/EngineTest.h"
#include "support/ShippedContent.h"

namespace {

// The least share of its size a caption may be shrunk to.
constexpr float LEAST_SHRINK = 0.7f;

class TextFitTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        std::ifstream in(ShippedContentDir() / "game.json");
        const nlohmann::json fonts = nlohmann::json::parse(in).at("fonts");
        faces = {fonts.at("bold").get<std::string>(), fonts.at("regular").get<std::string>()};
        Screen::SetResolution(540, 960);
    }
    void TearDown() override {
        TTF_Quit();
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // The label's width in pixels at this size, on one line.
    int Width(const Text& text, int pixelSize) const {
        const std::string& path = FaceOf(text.FontName()) == FontFace::Bold ? faces.bold : faces.regular;
        TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
        EXPECT_NE(font, nullptr) << path;
        if (font == nullptr) return 0;
        int width = 0, height = 0;
        TTF_SizeUTF8(font, text.GetText().c_str(), &width, &height);
        TTF_CloseFont(font);
        return width;
    }

    UiFontPaths faces;
};

TEST_P(TextFitTest, EveryButtonCaptionFitsItsButton) {
    ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, GetParam()), "");
    ScreensSettings settings;
    settings.developerRow = true;
    const ScreensLayout screens = BuildGameScreens(settings);
    const float scale = screens.root->GetComponent<Canvas>()->ScaleFactor();
    int captions = 0;
    for (const Text* text : screens.root->GetComponentsInChildren<Text>(true)) {
        const Transform* parent = text->transform().Parent();
        if (parent == nullptr || parent->gameObject().GetComponent<Button>() == nullptr) continue;
        if (text->GetText().empty()) continue;
        ++captions;
        const int room = static_cast<int>(text->rectTransform()->LocalRect().width * scale);
        const int needed =
            Width(*text, static_cast<int>(static_cast<float>(text->FontSize()) * scale + 0.5f));
        EXPECT_LE(static_cast<float>(needed) * LEAST_SHRINK, static_cast<float>(room))
            << GetParam() << ": \"" << text->GetText() << "\" on " << parent->gameObject().Name();
    }
    EXPECT_GE(captions, 10) << "the captions were not found";
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values("en", "de", "fr", "es"));

}  // namespace
