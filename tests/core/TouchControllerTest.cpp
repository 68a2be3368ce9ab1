#include <algorithm>
#include <string>
#include <vector>

#include "core/MotionFixture.h"
#include "platform/input/ScriptedControls.h"

namespace {

class TouchControllerTest : public MotionFixture {
protected:
    // The hole and the steering after the steering's first activation, with a game in the given state. At
    // 1000 × 2000 pixels a pixel is 0.0055 units, and heights count twice.
    TouchControllerTest() {
        // The hole comes first: the steering is given no reference to it and finds it on its own.
        hole = &MakeHole();
        touch = &Authored<TouchController>("Touch", [](TouchController&) {});
        game = &MakeGame(GameController::LevelState::First);
        Frames(1);
        pointer = &ScriptedPointer::Install();
    }

    Vector3 HoleAt() const { return hole->transform().Position(); }
    void PlaceHole(Vector3 at) { hole->transform().SetPosition(at); }
    // Lets go, so that the next press starts a fresh drag.
    void Release() {
        pointer->Release();
        Frames(1);
    }

    static constexpr float PIXEL = 0.0055f;

    HoleBehabiour* hole = nullptr;
    TouchController* touch = nullptr;
    GameController* game = nullptr;
    ScriptedPointer* pointer = nullptr;
};

TEST_F(TouchControllerTest, CreationReadsTheScreenAndStartsOff) {
    EXPECT_EQ(touch->holeTransform, &hole->transform());
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_FLOAT_EQ(touch->pixelToPlayground, PIXEL);
    EXPECT_FLOAT_EQ(touch->heightToWidthCoef, 2.0f);
    EXPECT_EQ(touch->leftBound, 0.5f);
    EXPECT_EQ(touch->rightBound, 5.0f);
    EXPECT_EQ(touch->bottomBound, 0.5f);
    EXPECT_EQ(touch->topBound, 9.0f);

    pointer->Press({100, 100}).MoveTo({600, 600}, 5);
    Frames(6);
    EXPECT_EQ(HoleAt(), HOLE_AT) << "steering is off until activated";
}

// Full width: 5.5 × sens in x. Full height: 5.5 × sens × (h / w)² in z.
TEST_F(TouchControllerTest, ADragAcrossTheScreenMapsToThePlayground) {
    struct Case {
        float touchSens;
        Vector2 drag;
        Vector3 expectedTarget;
    };
    // Traced: 1000 × 0.0055 × 0.5 = 2.75 in x; 2000 × 0.0055 × 0.1 × 2 = 2.2 in z; 300 × 0.0055 ×
    // 2 = 3.3 in z. The start at 1 and the sensitivities keep each target inside the bounds, so no
    // clamping hides a wrong scale.
    const std::vector<Case> cases{
        {.touchSens = 0.5f, .drag = {1000, 0}, .expectedTarget = {1 + 2.75f, 0, 1}},
        {.touchSens = 0.1f, .drag = {0, 2000}, .expectedTarget = {1, 0, 1 + 2.2f}},
        {.touchSens = 1.0f, .drag = {100, 300}, .expectedTarget = {1 + 0.55f, 0, 1 + 3.3f}},
    };
    touch->Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touchSens);
        PlaceHole({1, 0, 1});
        touch->touchSens = c.touchSens;
        pointer->Press({200, 0}).MoveTo(Vector2{200, 0} + c.drag, 4);
        Frames(5);
        EXPECT_NEAR(touch->targetPosition.x, c.expectedTarget.x, 1e-4f);
        EXPECT_EQ(touch->targetPosition.y, 0.0f);
        EXPECT_NEAR(touch->targetPosition.z, c.expectedTarget.z, 1e-4f);
        Release();
    }
}

// A desktop window resized after the start: phones and windows of 9:16 and narrower keep the phone's
// mapping (width to the playground's width, heights times (h / w)²); a wider window steers as the 9:16 window
// of its height, so that crossing the playground never takes more than one drag of its width in x or its
// height in z.
TEST_F(TouchControllerTest, TheScaleFollowsTheScreenAndWideWindowsSteerAsUprightOnes) {
    struct Case {
        int width, height;
        float mappedWidth;  // the width whose drag spans the playground
    };
    const std::vector<Case> cases{
        {450, 1050, 450}, {540, 960, 540}, {1080, 1920, 1080}, {1000, 2000, 1000},
        {720, 960, 540},  {960, 720, 405}, {1280, 720, 405},   {2000, 1000, 562.5f},
    };
    touch->Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::SetResolution(c.width, c.height);
        PlaceHole({0.5f, 0, 0.5f});
        pointer->Press({0, 0}).MoveTo({static_cast<float>(c.width) / 2, 0}, 4);
        Frames(5);
        EXPECT_FLOAT_EQ(touch->pixelToPlayground, 5.5f / c.mappedWidth);
        EXPECT_FLOAT_EQ(touch->heightToWidthCoef, static_cast<float>(c.height) / c.mappedWidth);
        EXPECT_NEAR(touch->targetPosition.x, std::min(5.0f, 0.5f + 5.5f * c.width / 2 / c.mappedWidth),
                    1e-3f);
        Release();
        PlaceHole({0.5f, 0, 0.5f});
        pointer->Press({0, 0}).MoveTo({0, static_cast<float>(c.height)}, 4);
        Frames(5);
        EXPECT_FLOAT_EQ(touch->targetPosition.z, 9.0f) << "one drag of the height crosses the playground";
        Release();
    }
}

TEST_F(TouchControllerTest, AHeldStillPointerOnlyEasesTheHeightAndEveryHeldFrameRegeneratesTheGround) {
    PlaceHole({2, 1, 3});
    touch->Activate();
    pointer->Press({500, 500}).Wait(3).Release().Wait(3);
    Frames(1);
    EXPECT_EQ(touch->targetPosition, Vector3(2, 0, 3));
    EXPECT_FLOAT_EQ(HoleAt().y, 0.7f);
    Frames(3);
    EXPECT_FLOAT_EQ(HoleAt().x, 2.0f);
    EXPECT_FLOAT_EQ(HoleAt().z, 3.0f);
    // Four held frames, the press and three waits, each leave 70 % of the height: 0.7 to the
    // fourth is 0.2401. They are also the four ground updates counted below, so the released
    // frames add none.
    EXPECT_NEAR(HoleAt().y, 0.7f * 0.7f * 0.7f * 0.7f, 1e-6f);
    const Vector3 released = HoleAt();
    Frames(4);
    EXPECT_EQ(HoleAt(), released) << "a released pointer stops the easing where the hole is";
    // Without a ground generator each regeneration reports the missing instance.
    EXPECT_EQ(log.Count("GroundGenerator.UpdateGround"), 4u);
}

TEST_F(TouchControllerTest, TheHoleCoversThirtyPercentOfTheRemainingWayEachHeldFrame) {
    PlaceHole({1, 0, 1});
    touch->Activate();
    pointer->Press({0, 0}).MoveTo({200, 0}, 1).Wait(1);
    Frames(2);
    // 200 pixels are 1.1 units. The press frame moves nothing, the move frame covers 0.33 of it to
    // 1.33, and the next frame leaves 1.1 × 0.49 = 0.539 to go, at 1.561.
    EXPECT_NEAR(touch->targetPosition.x, 2.1f, 1e-5f);
    EXPECT_NEAR(HoleAt().x, 1 + 1.1f * 0.3f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(HoleAt().x, 2.1f - 1.1f * 0.7f * 0.7f, 1e-5f);
}

// The stored target is the clamped one: dragging back moves it back from the bound at once.
TEST_F(TouchControllerTest, TheTargetIsClampedToTheStagePlayground) {
    using State = GameController::LevelState;
    struct Case {
        State state;
        Vector3 holeAt;
        Vector2 drag;
        Vector3 clamped;
    };
    // Each drag is worth 2.2 units and would overshoot: 4.5 + 2.2 = 6.7 becomes 5. The second
    // stage uses the same bounds shifted by 15.5, hence 16 and 24.5.
    const std::vector<Case> cases{
        {.state = State::First, .holeAt = {4.5f, 0, 1}, .drag = {400, 0}, .clamped = {5.0f, 0, 1}},
        {.state = State::First, .holeAt = {1, 0, 1}, .drag = {-400, 0}, .clamped = {0.5f, 0, 1}},
        {.state = State::First, .holeAt = {2, 0, 8.5f}, .drag = {0, 200}, .clamped = {2, 0, 9.0f}},
        {.state = State::First, .holeAt = {2, 0, 1}, .drag = {0, -200}, .clamped = {2, 0, 0.5f}},
        {.state = State::Second, .holeAt = {2, 0, 16.1f}, .drag = {0, -200}, .clamped = {2, 0, 16.0f}},
        {.state = State::Second, .holeAt = {2, 0, 24}, .drag = {0, 200}, .clamped = {2, 0, 24.5f}},
    };
    const Vector2 pressAt{500, 500};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToString(c.state) << " drag " << c.drag.x << ", " << c.drag.y);
        PlaceHole(c.holeAt);
        game->levelState = c.state;
        touch->Activate();
        pointer->Press(pressAt).MoveTo(pressAt + c.drag, 2).MoveTo(pressAt + c.drag * 0.5f, 1);
        Frames(3);
        EXPECT_EQ(touch->targetPosition, c.clamped);

        const Vector3 beforeBack = HoleAt();
        Frames(1);
        // Half the drag back is 1.1 units, so the first case goes from 5.0 to 3.9. Had the target
        // been kept unclamped at 6.7, it would only come back to 5.6 and still sit at the bound.
        const Vector3 expected = c.clamped - Vector3{c.drag.x, 0, c.drag.y * 2} * 0.5f * PIXEL;
        EXPECT_NEAR(touch->targetPosition.x, expected.x, 1e-5f);
        EXPECT_NEAR(touch->targetPosition.z, expected.z, 1e-5f);
        EXPECT_NEAR(HoleAt().x, beforeBack.x + (expected.x - beforeBack.x) * 0.3f, 1e-5f);
        EXPECT_NEAR(HoleAt().z, beforeBack.z + (expected.z - beforeBack.z) * 0.3f, 1e-5f);
        Release();
    }
}

TEST_F(TouchControllerTest, ANewPressDiscardsTheRestOfTheLastDragAndDeactivateStops) {
    PlaceHole({1, 0, 1});
    touch->Activate();
    // The move sets a target 2.2 units away, of which the hole covers 0.66 before the release. The
    // second press is far from the first, so a drag measured across the release would show as a
    // jump.
    pointer->Press({0, 0}).MoveTo({400, 0}, 1).Release().Press({900, 900});
    Frames(3);
    const Vector3 heldAt = HoleAt();
    Frames(1);
    EXPECT_EQ(touch->targetPosition, heldAt) << "the press takes the hole as it is";
    EXPECT_EQ(HoleAt(), heldAt);

    // The pointer is still pressed here, so only the deactivation can keep the next moves from
    // steering.
    touch->Deactivate();
    pointer->MoveTo({0, 0}, 3);
    Frames(3);
    EXPECT_EQ(HoleAt(), heldAt);
}

// Keys and sticks: a held direction moves the target steadily, clamped like a drag; letting go stops the
// hole where it is, and the next press starts from there.
TEST_F(TouchControllerTest, AHeldDirectionMovesTheTargetSteadilyWithinTheBounds) {
    ScriptedControls& controls = ScriptedControls::Install();
    touch->keySteerSpeed = 6.0f;
    PlaceHole({4.5f, 0, 1});
    touch->Activate();
    const float step = 6.0f / 60;  // a frame at 60 a second
    // The script lasts 67 frames: three up, sixty half way right, three of rest and one left; the
    // frame counts below follow it. Unclamped, the sixty would reach 4.5 + 60 × 0.05 = 7.5.
    controls.Hold({0, 1}, 3).Hold({0.5f, 0}, 60).Wait(3).Hold({-1, 0}, 1);
    Frames(3);
    EXPECT_NEAR(touch->targetPosition.z, 1 + 3 * step, 1e-5f);
    EXPECT_NEAR(touch->targetPosition.x, 4.5f, 1e-5f);
    EXPECT_GT(HoleAt().z, 1.0f);
    Frames(2);
    EXPECT_NEAR(touch->targetPosition.x, 4.5f + step, 1e-5f) << "half way pushed, half the speed";
    Frames(58);
    EXPECT_EQ(touch->targetPosition.x, 5.0f) << "clamped at the right bound";
    Frames(1);
    const Vector3 stopped = HoleAt();
    Frames(2);
    EXPECT_EQ(HoleAt(), stopped) << "nothing held, nothing moves";
    EXPECT_LT(stopped.x, 5.0f) << "the hole had not caught up with the target";
    Frames(1);
    EXPECT_NEAR(touch->targetPosition.x, stopped.x - step, 1e-5f) << "a new press starts from the hole";
}

TEST_F(TouchControllerTest, KeysAndADragAddUpAndKeysDoNothingWhileSteeringIsOff) {
    ScriptedControls& controls = ScriptedControls::Install();
    touch->keySteerSpeed = 6.0f;
    PlaceHole({1, 0, 1});
    controls.Hold({1, 0}, 10);
    Frames(5);
    EXPECT_EQ(HoleAt(), Vector3(1, 0, 1));
    touch->Activate();
    pointer->Press({0, 0}).MoveTo({200, 0}, 1);
    Frames(2);
    // Five of the ten held frames passed while steering was off and left no trace. The two that
    // follow add 0.1 each to the 1.1 of the drag, which gives 2.3.
    EXPECT_NEAR(touch->targetPosition.x, 1 + 2 * 0.1f + 200 * PIXEL, 1e-4f);
}

TEST_F(TouchControllerTest, ActivationChoosesThePlaygroundByTheGameState) {
    game->levelState = GameController::LevelState::Second;
    touch->Activate();
    EXPECT_EQ(touch->stageOffsetZ, 15.5f);
    EXPECT_TRUE(touch->isTouchActive);
    game->levelState = GameController::LevelState::First;
    touch->Activate();
    EXPECT_EQ(touch->stageOffsetZ, 0.0f);
    // Without a game controller the state reads GameNotActive, which is not the first stage.
    DestroyImmediate(&game->gameObject());
    touch->Activate();
    EXPECT_EQ(touch->stageOffsetZ, 15.5f);
}

}  // namespace
