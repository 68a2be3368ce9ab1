/*
 * Drives the camera rig through real frames and compares its pose with values worked out by hand.
 * The first tests cover how a row of the aspect table is picked or blended for the screen's shape
 * and how it becomes the two resting positions. The next follow the travel between those
 * positions, which advances with physics steps, so expected values are built from the clock's step
 * count and not from frames. The shake tests read the camera child's local pose, which the rig's
 * own travel leaves alone. The last test runs the rig beside the whole game flow.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/FlowFixture.h"
#include "core/MotionFixture.h"
#include "platform/engine/Time.h"

namespace {

using Row = CameraAspectSetuper::AspectRatioSettings;

// Tests that use the shake must call MakeRig first, since both pointers stay null until then; the
// table test fills in aspects by itself.
class CameraControllerTest : public MotionFixture {
protected:
    // The rig with its aspect table and, on a child, the camera with its shake.
    CameraController& MakeRig(std::vector<Row> rows) {
        GameObject* rig = GameObject::Create("CameraRig");
        // The rig stays inactive while it is put together, so that its components wake at
        // SetActive(true) with the table, the camera and the shake already assigned.
        rig->SetActive(false);
        GameObject* cameraObject = GameObject::Create("Camera", &rig->transform());
        shake = cameraObject->AddComponent<CameraShake>();
        aspects = rig->AddComponent<CameraAspectSetuper>();
        aspects->aspectRatiosSettings = std::move(rows);
        aspects->cameraRef = cameraObject->AddComponent<Camera>();
        auto* controller = rig->AddComponent<CameraController>();
        controller->cameraShake = shake;
        controller->aspectSetuper = aspects;
        rig->SetActive(true);
        return *controller;
    }

    static Row MakeRow(std::string label, float ratio, Vector3 offset) {
        return {std::move(label), ratio, offset};
    }

    // The shake moves the camera's own transform below the rig, so a pose at rest is a local
    // position of zero with the identity rotation.
    Transform& CameraPose() const { return shake->transform(); }

    CameraShake* shake = nullptr;
    CameraAspectSetuper* aspects = nullptr;
};

// The ratio is width / height. For 600 x 1000 it is 0.6, between 0.5 and 0.75, so the coefficient
// is 0.1 / 0.25 = 0.4 and the offset goes from {1, 10, -1} to {1.4, 9.2, -1.4}.
TEST_F(CameraControllerTest, TheAspectTableIsSortedAndInterpolatedForTheScreen) {
    const std::vector<Row> table{MakeRow("9:18", 0.5f, {1, 10, -1}), MakeRow("3:4", 0.75f, {2, 8, -2}),
                                 MakeRow("tall", 0.45f, {3, 12, -3}), MakeRow("9:18 bis", 0.5f, {9, 9, 9})};
    struct Case {
        int width, height;
        Vector3 expected;
        std::string label;
    };
    const std::vector<Case> cases{
        // Equal to a ratio: the first of the equal rows.
        {.width = 1000, .height = 2000, .expected = {1, 10, -1}, .label = "9:18"},
        // 40 % of the way up to 0.75.
        {.width = 600, .height = 1000, .expected = {1 + 0.4f, 10 - 0.8f, -1 - 0.4f}, .label = "interpolated"},
        {.width = 1000, .height = 1000, .expected = {2, 8, -2}, .label = "3:4"},   // above every ratio
        {.width = 400, .height = 1000, .expected = {3, 12, -3}, .label = "tall"},  // below every ratio
    };
    aspects = GameObject::Create("Aspects")->AddComponent<CameraAspectSetuper>();
    aspects->cameraRef = GameObject::Create("Camera")->AddComponent<Camera>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // GetSettings sorts the component's own list, so each case gets the unsorted table again;
        // otherwise only the first case would test the sorting.
        aspects->aspectRatiosSettings = table;
        Screen::SetResolution(c.width, c.height);
        const Row row = aspects->GetSettings();
        EXPECT_EQ(row.ratioLabel, c.label);
        EXPECT_NEAR(row.cameraOffset.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(row.cameraOffset.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(row.cameraOffset.z, c.expected.z, 1e-5f);
        // The sort runs from the widest ratio to the narrowest, and the two rows at 0.5 keep the
        // order they were written in.
        std::vector<std::string> order;
        for (const Row& r : aspects->aspectRatiosSettings) order.push_back(r.ratioLabel);
        EXPECT_EQ(order, (std::vector<std::string>{"3:4", "9:18", "9:18 bis", "tall"}));
    }

    // A long table keeps the authored order of equal ratios as well.
    std::vector<Row> longTable;
    // A sort that is not stable may keep the order of four rows by luck, hence forty. The ratios
    // cycle through 0.5, 0.75 and 1.0, so the descending order is the rows with i % 3 == 2, then
    // 1, then 0, each group with rising i.
    for (int i = 0; i < 40; ++i) longTable.push_back(MakeRow(std::to_string(i), (i % 3) * 0.25f + 0.5f, {}));
    aspects->aspectRatiosSettings = longTable;
    aspects->GetSettings();
    std::vector<std::string> expectedOrder;
    for (int residue : {2, 1, 0})
        for (int i = residue; i < 40; i += 3) expectedOrder.push_back(std::to_string(i));
    std::vector<std::string> order;
    for (const Row& r : aspects->aspectRatiosSettings) order.push_back(r.ratioLabel);
    EXPECT_EQ(order, expectedOrder);
}

TEST_F(CameraControllerTest, ASingleRowAlwaysAnswersAndTheRigTakesItsPositions) {
    // The ratios 0.3, 1 and 3 lie on both sides of the row's 0.5, and none of them changes the
    // offset.
    for (int width : {300, 1000, 3000}) {
        Screen::SetResolution(width, 1000);
        CameraController& rig = MakeRig({MakeRow("only", 0.5f, {2.75f, 10.3f, -0.7f})});
        EXPECT_EQ(rig.stageOnePosition, Vector3(2.75f, 10.3f, -0.7f));
        // The second stage differs from the first in z alone, by 15.5: here -0.7 becomes 14.8.
        EXPECT_EQ(rig.stageTwoPosition, Vector3(2.75f, 10.3f, -0.7f + 15.5f));
        EXPECT_EQ(CameraController::instance, &rig);
        // Removed at once, so that the next width is tested with a single rig in the scene.
        DestroyImmediate(&rig.gameObject());
    }
}

TEST_F(CameraControllerTest, InterpolationClampsItsCoefficient) {
    const Row smaller = MakeRow("small", 0.5f, {0, 0, 0});
    const Row bigger = MakeRow("big", 0.7f, {2, 4, 6});
    EXPECT_EQ(Row::GetInterpolatedSettings(smaller, bigger, 1.5f).cameraOffset, Vector3(2, 4, 6));
    EXPECT_EQ(Row::GetInterpolatedSettings(smaller, bigger, -0.5f).cameraOffset, Vector3(0, 0, 0));
    const Row half = Row::GetInterpolatedSettings(smaller, bigger, 0.5f);
    EXPECT_EQ(half.cameraOffset, Vector3(1, 2, 3));
    // Only the offset is blended. The result's ratio stays 0 and not 0.6, so callers can't read
    // the screen's ratio from it.
    EXPECT_EQ(half.aspectRatio, 0.0f);
}

TEST_F(CameraControllerTest, AMissingTableFallsBackToTheEditorPosition) {
    CameraController& rig = MakeRig({});
    EXPECT_EQ(rig.stageOnePosition, CameraController::STAGE_ONE_CAM_POS_EDITOR);
    EXPECT_EQ(rig.stageTwoPosition, CameraController::STAGE_TWO_CAM_POS_EDITOR);
    EXPECT_TRUE(log.Contains("the aspect table has no rows"));
}

// 0.7 × 6 × step per step while far, then 70 % of the rest per step; the first pass runs in the call.
TEST_F(CameraControllerTest, TheStageMoveAdvancesOncePerPhysicsStepAndEndsExactlyOverTheSecondStage) {
    Time::SetFixedDeltaTime(0.005f);  // several steps a frame
    CameraController& rig = MakeRig({MakeRow("only", 0.5f, {2.75f, 10.3f, -0.7f})});
    rig.InitCameraOnFirstStage();
    // 0.021 units per step, which is 4.2 units per second whatever the step length.
    const float perStep = 0.7f * 6.0f * 0.005f;
    rig.MoveToSecondStage();
    EXPECT_NEAR(rig.transform().Position().z, -0.7f + perStep, 1e-5f);

    const auto stepsBefore = engine.Clock().stepsSimulated;
    Frames(10);
    const auto steps = static_cast<float>(engine.Clock().stepsSimulated - stepsBefore);
    // More steps than frames, or the next check could not tell movement per step from movement per
    // frame.
    ASSERT_GT(steps, 10);
    // The extra step is the one already taken inside MoveToSecondStage, before stepsBefore was
    // read.
    EXPECT_NEAR(rig.transform().Position().z, -0.7f + perStep * (steps + 1), 1e-4f);
    EXPECT_EQ(rig.transform().Position().x, 2.75f);
    EXPECT_EQ(rig.transform().Position().y, 10.3f);

    // The 15.5 units take about 3.7 s at 4.2 units per second, and 400 frames are over 6 s. Taking
    // 70 % of the rest each time only approaches the target, so the exact comparison shows that
    // the move finishes by landing on it, and the routine count shows that it has ended.
    Frames(400);
    EXPECT_EQ(rig.transform().Position(), rig.stageTwoPosition);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// A window resized while the rig rests over either stage: the rig takes the aspect row of the new shape
// at once, over the stage it is at.
TEST_F(CameraControllerTest, TheFramingFollowsAResizedScreen) {
    Screen::SetResolution(1000, 2000);
    CameraController& rig =
        MakeRig({MakeRow("tall", 0.5f, {2.75f, 12, -1}), MakeRow("wide", 1.5f, {2.75f, 8, -3})});
    rig.InitCameraOnFirstStage();
    Frames(1);
    EXPECT_EQ(rig.transform().Position(), Vector3(2.75f, 12, -1));
    // From ratio 0.5 to 1.5, which match the two rows exactly, so no blending enters the expected
    // positions.
    Screen::SetResolution(1500, 1000);
    Frames(1);
    EXPECT_EQ(rig.transform().Position(), Vector3(2.75f, 8, -3));
    rig.MoveToSecondStage();
    Steps(400);
    EXPECT_EQ(rig.transform().Position(), Vector3(2.75f, 8, -3 + 15.5f));
    // Over the second stage the new row's offset must still get the 15.5 on top: -1 + 15.5 = 14.5.
    Screen::SetResolution(1000, 2000);
    Frames(1);
    EXPECT_EQ(rig.transform().Position(), Vector3(2.75f, 12, -1 + 15.5f));
}

TEST_F(CameraControllerTest, ALevelStartDuringTheStageMoveKeepsTheRigOverTheFirstStage) {
    CameraController& rig = MakeRig({MakeRow("only", 0.5f, {2.75f, 10.3f, -0.7f})});
    rig.MoveToSecondStage();
    Frames(20);
    // Makes sure the move is under way: 20 frames at 4.2 units per second cover about 1.4 units,
    // from -0.7 to about 0.7.
    ASSERT_GT(rig.transform().Position().z, 0.0f);
    rig.InitCameraOnFirstStage();
    // A move that was still running would carry the rig away again during these frames.
    Frames(60);
    EXPECT_EQ(rig.transform().Position(), rig.stageOnePosition);
}

TEST_F(CameraControllerTest, AShakeSamplesTheNoiseAndEndsExactlyAtRest) {
    MakeRig({MakeRow("only", 0.5f, {})});
    shake->settings = {.magnitude = 2,
                       .roughness = 10,
                       .fadeInDuration = 0.1f,
                       .fadeOutDuration = 0.2f,
                       .positionInfluence = {1, 0, 2},
                       .rotationInfluence = {0, 3, 1}};
    CameraController::instance->ShakeCamera();
    ASSERT_TRUE(shake->isActive);
    // The starting point in the noise is a random whole number from -100 to 99.
    EXPECT_EQ(shake->tick, std::floor(shake->tick));
    EXPECT_GE(shake->tick, -100.0f);
    EXPECT_LE(shake->tick, 99.0f);

    // Read before the frame, because the frame samples the noise at the old tick and then advances
    // it.
    const float tick = shake->tick;
    Frames(1);
    // One frame of a 0.1 s fade-in gives 1/6.
    const float intensity = (1.0f / 60) / 0.1f;
    const Vector3 noise{Mathf::PerlinNoise(tick, 0) - 0.5f, Mathf::PerlinNoise(0, tick) - 0.5f,
                        Mathf::PerlinNoise(tick, tick) - 0.5f};
    // Perlin noise varies around 0.5, so subtracting that lets the shake go both ways; 2 is the
    // magnitude.
    const Vector3 delta = noise * 2 * intensity;
    EXPECT_NEAR(shake->currentShakeIntensivity, intensity, 1e-6f);
    // During the fade-in the tick moves at the full roughness, not scaled by the intensity.
    EXPECT_NEAR(shake->tick, tick + (1.0f / 60) * 10, 1e-4f);
    // Position offsets carry a fixed factor of 0.2 besides the influence, so x has 1 * 0.2 and z
    // has 2 * 0.2. The rotation below takes its influence without that factor.
    EXPECT_NEAR(CameraPose().LocalPosition().x, delta.x * 0.2f, 1e-6f);
    EXPECT_EQ(CameraPose().LocalPosition().y, 0.0f);
    EXPECT_NEAR(CameraPose().LocalPosition().z, delta.z * 0.4f, 1e-6f);
    EXPECT_EQ(shake->rotationOffset, Vector3(0, delta.y * 3, delta.z));

    int frames = 1;
    bool moved = false;
    bool sawFadeOut = false;
    while (shake->isActive && frames < 60) {
        // Taken before the frame, since the frame itself may switch from fading in to fading out.
        const bool fadingOut = !shake->onFadeInState;
        const float tickBefore = shake->tick;
        Frames(1);
        ++frames;
        moved = moved || CameraPose().LocalPosition() != Vector3::Zero();
        if (fadingOut) {
            sawFadeOut = true;
            // The noise slows down with the intensity.
            EXPECT_NEAR(shake->tick - tickBefore, (1.0f / 60) * 10 * shake->currentShakeIntensivity, 1e-4f);
        }
    }
    EXPECT_TRUE(sawFadeOut);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(shake->isActive);
    // The fades last 0.1 s and 0.2 s, or 6 and 12 frames at 60 per second. Rounding may add one
    // frame to each, hence 18 to 20.
    EXPECT_GE(frames, 6 + 12);
    EXPECT_LE(frames, 6 + 1 + 12 + 1);
    EXPECT_EQ(CameraPose().LocalPosition(), Vector3::Zero());
    EXPECT_EQ(CameraPose().LocalRotation(), Quaternion::Identity());
    EXPECT_LE(shake->currentShakeIntensivity, 0.0f);
    // The last fade-out frame subtracts 1/12, so the value left behind lies between about -0.083
    // and zero.
    EXPECT_GT(shake->currentShakeIntensivity, -(1.0f / 60) / 0.2f) << "left just below zero, not reset";
}

TEST_F(CameraControllerTest, AShakeWithoutFadeInEndsInItsFirstFrame) {
    MakeRig({MakeRow("only", 0.5f, {})});
    shake->settings = {.magnitude = 2, .roughness = 10, .fadeOutDuration = 0.2f};
    // A negative argument keeps the value from the settings, while the zero fade-in is taken as
    // given.
    shake->ShakeOnce(-1, -1, 0, -1);
    Frames(1);
    EXPECT_FALSE(shake->isActive);
    EXPECT_EQ(shake->currentShakeIntensivity, 0.0f);
    EXPECT_EQ(CameraPose().LocalPosition(), Vector3::Zero());
    EXPECT_EQ(CameraPose().LocalRotation(), Quaternion::Identity());
}

// A new shake starts from what the last one left: slightly below zero after a fade-out.
TEST_F(CameraControllerTest, ASecondShakeStartsFromTheNegativeIntensityLeftBehind) {
    MakeRig({MakeRow("only", 0.5f, {})});
    shake->settings = {.magnitude = 2, .roughness = 10};
    struct Case {
        float fadeIn;
        bool stillActive;
    };
    // One frame adds 1/60 divided by the fade-in. With 1 s, -0.05 rises only to -0.033 and the
    // shake ends at once; with 0.1 s it reaches 0.117 and goes on.
    for (const Case c : {Case{1.0f, false}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.fadeIn);
        shake->currentShakeIntensivity = -0.05f;
        shake->ShakeOnce(3, -1, c.fadeIn, 0.2f);
        EXPECT_EQ(shake->currentShakeIntensivity, -0.05f);
        EXPECT_EQ(shake->settings.magnitude, 3.0f);
        EXPECT_EQ(shake->settings.roughness, 10.0f);
        EXPECT_EQ(shake->settings.fadeOutDuration, 0.2f);
        Frames(1);
        EXPECT_NEAR(shake->currentShakeIntensivity, -0.05f + (1.0f / 60) / c.fadeIn, 1e-6f);
        EXPECT_EQ(shake->isActive, c.stillActive);
        if (!c.stillActive) {
            EXPECT_EQ(CameraPose().LocalPosition(), Vector3::Zero());
        }
        // Lets the shake that survived, about 0.3 s long, finish before the loop ends.
        Frames(60);
        ASSERT_FALSE(shake->isActive);
    }
}

TEST_F(CameraControllerTest, ALoopingShakeHoldsUntilStopped) {
    MakeRig({MakeRow("only", 0.5f, {})});
    shake->settings = {.magnitude = 2, .roughness = 10};
    // Without a fade-in the intensity is full within the call.
    shake->StartShaking(0);
    EXPECT_EQ(shake->currentShakeIntensivity, 1.0f);
    Frames(120);
    EXPECT_TRUE(shake->isActive);
    EXPECT_EQ(shake->currentShakeIntensivity, 1.0f);

    shake->StopShaking(0.1f);
    // Five of the six frames of a 0.1 s fade leave about 1/6, and two more pass the end even if
    // rounding costs a frame.
    Frames(5);
    EXPECT_TRUE(shake->isActive);
    EXPECT_LT(shake->currentShakeIntensivity, 1.0f);
    Frames(2);
    EXPECT_FALSE(shake->isActive);
    EXPECT_EQ(CameraPose().LocalPosition(), Vector3::Zero());

    shake->settings.fadeInDuration = 0.05f;
    shake->currentShakeIntensivity = 0;
    // The negative argument takes the 0.05 s set above. The intensity may overshoot one a little,
    // so it is only bounded from below.
    shake->StartShaking(-1);
    Frames(60);
    EXPECT_TRUE(shake->isActive);
    EXPECT_GE(shake->currentShakeIntensivity, 1.0f);
    // The intensity drops within the call, but it takes another frame for the shake to become
    // inactive.
    shake->StopShaking(0);
    EXPECT_EQ(shake->currentShakeIntensivity, 0.0f);
    Frames(1);
    EXPECT_FALSE(shake->isActive);
    EXPECT_EQ(CameraPose().LocalRotation(), Quaternion::Identity());
}

// The camera's travel and the hole's path drive both resume after each physics step.
class CameraTransitionTest : public FlowFixture {};

TEST_F(CameraTransitionTest, TheCameraTravelsInStepWithTheHoleAlongThePath) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    BuildGame();
    GameObject* rigObject = GameObject::Create("CameraRig");
    rigObject->SetActive(false);
    auto* aspects = rigObject->AddComponent<CameraAspectSetuper>();
    aspects->aspectRatiosSettings = {{"only", 0.5f, {2.75f, 10.3f, -0.7f}}};
    aspects->cameraRef = rigObject->AddComponent<Camera>();
    auto* rig = rigObject->AddComponent<CameraController>();
    rig->aspectSetuper = aspects;
    rigObject->SetActive(true);
    // BuildGame has already started the level, before this rig existed, so the rig is placed by
    // hand.
    rig->InitCameraOnFirstStage();

    GameController::OnTapPerformed();
    // The hole must be in place before the item is absorbed, since that call clears the first
    // stage and starts both movements.
    hole->transform().SetPosition({2.75f, 0, 4});
    GameController::OnItemAbsorbed();
    ASSERT_TRUE(GroundGenerator::stopVerticalMeshGen) << "centred: straight onto the path";
    const float perStep = 0.7f * 6.0f * 0.02f;
    EXPECT_NEAR(rig->transform().Position().z, -0.7f + perStep, 1e-5f);

    const auto startStep = engine.Clock().stepsSimulated;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        const auto steps = static_cast<float>(engine.Clock().stepsSimulated - startStep);
        EXPECT_NEAR(rig->transform().Position().z, -0.7f + perStep * (steps + 1), 1e-4f);
        // The hole covers 4 * 0.02 = 0.08 per step against the camera's 0.084, and it too has
        // taken its first step inside the call.
        EXPECT_NEAR(hole->transform().Position().z, 4 + 4 * 0.02f * (steps + 1), 1e-4f);
    }
    ASSERT_TRUE(FramesUntil(GameController::LevelState::Second));
    // The hole's 12.1 units take about 3.0 s and the rig's 15.5 about 3.7 s, so the rig may still
    // be travelling when the second stage begins.
    Frames(60);
    EXPECT_EQ(rig->transform().Position(), rig->stageTwoPosition);
    EXPECT_NEAR(hole->transform().Position().z, 16.1f, 0.01f);
}

}  // namespace
