#pragma once
// A fresh engine with the interface renderer drawing into a 320 x 240 offscreen target; canvases at scale 1,
// so canvas units are screen pixels. Skips when the machine cannot make the GL context at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/gl/UiRenderer.h"
#include "support/MathAssertions.h"
#include "support/gl/GlTestContext.h"

// Brighter than the background in some channel.
inline bool Lit(Color c) {
    return c.r > 0.5f || c.g > 0.5f || c.b > 0.5f;
}

class UiDrawTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    static constexpr Color BACKGROUND{0.1f, 0.1f, 0.1f, 1};

    explicit UiDrawTest(gltest::GlApi api = gltest::GlApi::Core33) : _api(api) {}

    void SetUp() override {
        if (!gltest::MakeContextCurrent(_api)) GTEST_SKIP() << "no such GL context can be made here";
        target = std::make_unique<gltest::OffscreenTarget>(WIDTH, HEIGHT);
        ASSERT_TRUE(target->Complete());
        Screen::SetResolution(WIDTH, HEIGHT);
        renderer = &engine.System<UiRenderer>();
    }
    ~UiDrawTest() override { Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    // One frame drawn over the background, read back.
    gltest::Pixels Render() {
        target->Clear(BACKGROUND);
        engine.Step();
        return target->Read();
    }

    GameObject* NewCanvas(int sortingOrder = 0, std::string name = "Canvas") {
        GameObject* object = GameObject::Create(std::move(name));
        object->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
        return object;
    }

    // An element over these pixels, counted from its parent's bottom left corner.
    static GameObject* Element(GameObject& parent, Rect pixels, std::string name = "Element") {
        GameObject* object = GameObject::Create(std::move(name), &parent.transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetAnchoredPosition(pixels.Min());
        rect->SetSizeDelta(pixels.Size());
        return object;
    }

    // The game's kind of picture: a named one-pixel white placeholder.
    static std::shared_ptr<const Sprite> Placeholder(std::string name) {
        static const auto pixel = [] {
            auto texture = std::make_shared<Texture2D>(1, 1);
            texture->SetPixel(0, 0, Color::White());
            return std::shared_ptr<const Texture2D>(texture);
        }();
        return std::make_shared<const Sprite>(Sprite{std::move(name), pixel, Rect(0, 0, 1, 1)});
    }

    static Image* AddImage(GameObject& parent, Rect pixels, Color color, std::string picture = "ui/plain") {
        auto* image = Element(parent, pixels, picture)->AddComponent<Image>();
        image->SetSprite(Placeholder(std::move(picture)));
        image->SetColor(color);
        return image;
    }

    static Text* AddText(GameObject& parent, Rect pixels, std::string_view content, int size,
                         TextAnchor alignment = TextAnchor::MiddleCenter) {
        auto* text = Element(parent, pixels, "Label")->AddComponent<Text>();
        text->SetText(content);
        text->SetFontSize(size);
        text->SetAlignment(alignment);
        return text;
    }

    LogCapture log;
    Engine engine;
    std::unique_ptr<gltest::OffscreenTarget> target;
    UiRenderer* renderer = nullptr;

private:
    gltest::GlApi _api;
};
