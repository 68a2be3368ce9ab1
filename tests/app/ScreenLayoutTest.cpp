// Every screen of the shipped game, on phones from 9:21 to desktop windows at 16:9: each element lies on
// the screen, the cards fit, and no button or text covers the hole waiting at its start.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/GameScene.h"
#include "core/HoleBehabiour.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/framework/Audio.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"

namespace {

// One half of the test parameter. The name appears in failure messages and, with its colon
// replaced, in the test names, so it must be unique within SHAPES.
struct ScreenShape {
    const char* name;
    int width, height;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes. Nothing in this file calls it by hand, hence maybe_unused.
[[maybe_unused]] void PrintTo(const ScreenShape& shape, std::ostream* out) {
    *out << shape.name;
}

const ScreenShape SHAPES[] = {
    {"9:21", 900, 2100}, {"9:16", 1080, 1920}, {"3:4", 1080, 1440}, {"4:3", 1440, 1080}, {"16:9", 1920, 1080},
};

// The parameter pairs a screen shape with whether the developer row is built.
class ScreenLayoutTest : public EngineTest,
                         public ::testing::WithParamInterface<std::tuple<ScreenShape, bool>> {
protected:
    // Content, developer row and resolution are set before LoadScene, because the scene is built
    // from them. The tests read positions only after two frames have run.
    ScreenLayoutTest() {
        Audio::SetBackend(&silence);
        scene.content = LoadGameContent(ShippedContentDir()).content;
        scene.developerRow = std::get<1>(GetParam());
        ScriptedPointer::Install();
        Screen::SetResolution(Shape().width, Shape().height);
        engine.LoadScene([&] { BuildGameScene(scene); });
        Frames(2);
    }
    // The backend and the resolution are shared by the whole process. The backend must be taken
    // back before the member it points to is destroyed, and the resolution so that later tests
    // start from the default.
    ~ScreenLayoutTest() override {
        Device::WaitForAnswers();  // the stats sender's advertising identifier is answered from the store
        Audio::SetBackend(nullptr);
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    static const ScreenShape& Shape() { return std::get<0>(GetParam()); }

    // Half a pixel of slack allows for rounding: on a screen 900 wide, a right edge at 900.5
    // passes and one at 901 fails.
    static void ExpectOnScreen(const RectTransform& rect) {
        const Rect r = rect.ScreenRect();
        const std::string name = rect.gameObject().Name();
        EXPECT_GE(r.x, -0.5f) << name;
        EXPECT_GE(r.y, -0.5f) << name;
        EXPECT_LE(r.x + r.width, static_cast<float>(Shape().width) + 0.5f) << name;
        EXPECT_LE(r.y + r.height, static_cast<float>(Shape().height) + 0.5f) << name;
    }

    // The active elements under `panel` that show something or take presses.
    static std::vector<RectTransform*> Shown(GameObject& panel) {
        std::vector<RectTransform*> shown;
        // Elements with neither a Text nor a Button, such as a plain background, are left out, and
        // a caller who needs them must look them up itself.
        for (RectTransform* rect : panel.GetComponentsInChildren<RectTransform>(false))
            if (rect->gameObject().GetComponent<Text>() != nullptr ||
                rect->gameObject().GetComponent<Button>() != nullptr)
                shown.push_back(rect);
        return shown;
    }

    InMemorySettings settings;
    NullAudioBackend silence;
    GameScene scene;
};

// The hole as the camera shows it: its centre and its radius in pixels.
struct HoleOnScreen {
    Vector2 centre;
    float radius;
};

// Needs a loaded scene with a camera and a hole. The rim is a point half a world unit to the side
// of the centre, so a centre at x = 540 and a rim at x = 620 give a radius of 80 pixels.
HoleOnScreen ProjectHole() {
    const Camera* camera = Engine::Current().FindObjectOfType<Camera>();
    const Vector3 at = HoleBehabiour::Transform().Position();
    const Vector3 centre = camera->WorldToScreenPoint(at);
    const Vector3 rim = camera->WorldToScreenPoint(at + Vector3{0.5f, 0, 0});
    return {{centre.x, centre.y}, std::abs(rim.x - centre.x)};
}

// Measures from the hole's centre to the nearest point of the rectangle, which is the centre
// itself when it lies inside. For x 100 to 300, y 100 to 200 and a centre at (340, 170) that point
// is (300, 170), 40 away: a radius of 50 covers, while a radius of 40 only touches and does not
// count.
bool Covers(const Rect& r, const HoleOnScreen& hole) {
    const float nearestX = std::clamp(hole.centre.x, r.x, r.x + r.width);
    const float nearestY = std::clamp(hole.centre.y, r.y, r.y + r.height);
    const float dx = hole.centre.x - nearestX, dy = hole.centre.y - nearestY;
    return dx * dx + dy * dy < hole.radius * hole.radius;
}

TEST_P(ScreenLayoutTest, TheStartMenuLiesOnTheScreenAndLeavesTheHoleClear) {
    const HoleOnScreen hole = ProjectHole();
    // Screen y counts up from the bottom edge, so the centre has to be at least a radius above 0
    // and, in the next check, below half the height.
    EXPECT_GT(hole.centre.y, hole.radius) << "the whole hole is on the screen";
    EXPECT_LT(hole.centre.y, static_cast<float>(Shape().height) / 2);
    UIController& ui = *scene.screens.controller;
    std::vector<RectTransform*> shown = Shown(*ui.menuPanel);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(shown.empty());
    for (RectTransform* rect : shown) {
        if (rect->gameObject().Name() == "TapArea") continue;  // the whole screen, on purpose
        ExpectOnScreen(*rect);
        // Buttons and the tap hint must keep off the hole; other texts only have to lie on the
        // screen.
        const bool covers =
            Covers(rect->ScreenRect(), hole) &&
            (rect->gameObject().GetComponent<Button>() != nullptr || rect->gameObject().Name() == "TapHint");
        EXPECT_FALSE(covers) << rect->gameObject().Name();
    }
    EXPECT_EQ(scene.screens.nextStageButton != nullptr, scene.developerRow)
        << "the level, colour and skip buttons only in the developer row";
}

TEST_P(ScreenLayoutTest, TheCardsFitOnTheScreen) {
    UIController& ui = *scene.screens.controller;
    // Shown() sees active elements only, so each panel is opened for its check and closed again
    // before the next.
    for (GameObject* panel : {ui.gameOverPanel, ui.settingsPanel, ui.levelCompletedPanel}) {
        panel->SetActive(true);
        for (RectTransform* rect : Shown(*panel)) ExpectOnScreen(*rect);
        // A card need not carry a Text or Button of its own, so Shown() may pass it over and it is
        // looked up by name.
        for (RectTransform* rect : panel->GetComponentsInChildren<RectTransform>(false))
            if (rect->gameObject().Name() == "Card") ExpectOnScreen(*rect);
        panel->SetActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ScreenLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(SHAPES), ::testing::Bool()),
                         [](const auto& shape) {
                             // Test names may not contain a colon: "9:21" with the developer row
                             // becomes Shape9x21Dev. Five shapes and two row settings make ten
                             // instances of each test.
                             std::string name = std::get<0>(shape.param).name;
                             std::replace(name.begin(), name.end(), ':', 'x');
                             return "Shape" + name + (std::get<1>(shape.param) ? "Dev" : "Player");
                         });

}  // namespace
