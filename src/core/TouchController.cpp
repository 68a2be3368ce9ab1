#include "core/TouchController.h"

#include <algorithm>

#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "util/SceneRole.h"

namespace {
constexpr float SECOND_STAGE_OFFSET_Z = GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;
// Share of the remaining way to the target the hole covers each held frame.
constexpr float EASING = 0.3f;
}  // namespace

void TouchController::Activate() {
    stageOffsetZ =
        GameController::CurrentState() == GameController::LevelState::First ? 0.0f : SECOND_STAGE_OFFSET_Z;
    isTouchActive = true;
    keysWereHeld = false;
    // Starting to steer begins a new drag: a finger held since before (through the transition) must not
    // move the hole by what it travelled meanwhile.
    prevPosition = Input::MousePosition();
    if (holeTransform != nullptr) targetPosition = holeTransform->Position();
}

void TouchController::Deactivate() {
    isTouchActive = false;
}

void TouchController::ReadScreen() {
    // A phone held upright maps a drag across its width to the playground's width. A window wider than 9:16
    // steers as the 9:16 window of its height would, which is about as wide as it draws the playground:
    // mapped to its own width, a drag the height of a 16:9 window would move the hole a tenth as far.
    const auto height = static_cast<float>(Screen::Height());
    const float width = std::min(static_cast<float>(Screen::Width()), height * UPRIGHT_PHONE_ASPECT);
    pixelToPlayground = GroundGenerator::PLAYGROUND_WIDTH / width;
    heightToWidthCoef = height / width;
}

void TouchController::Awake() {
    instance = this;
    isTouchActive = false;
    ReadScreen();
    const float holeRadius = GroundGenerator::HOLE_DIAMETER / 2;
    leftBound = holeRadius;
    rightBound = GroundGenerator::PLAYGROUND_WIDTH - holeRadius;
    topBound = GroundGenerator::PLAYGROUND_HEIGHT - holeRadius;
    bottomBound = holeRadius;
}

void TouchController::Start() {
    if (SceneRole(HoleBehabiour::instance, "TouchController.Start") != nullptr)
        holeTransform = &HoleBehabiour::Transform();
}

void TouchController::Update() {
    if (!isTouchActive || holeTransform == nullptr) return;
    // A desktop window can be resized at any time: a drag across it always spans the playground.
    ReadScreen();
    const Vector3 pointer = Input::MousePosition();
    const Vector2 keys = Input::Controls().steer;
    const bool keysHeld = keys != Vector2{};
    // A new press of the pointer or the keys starts a new drag from where the hole is.
    if (Input::GetMouseButtonDown(0) || (keysHeld && !keysWereHeld))
        targetPosition = holeTransform->Position();
    if (Input::GetMouseButtonDown(0)) prevPosition = pointer;
    keysWereHeld = keysHeld;
    const bool dragging = Input::GetMouseButton(0);
    if (!dragging && !keysHeld) return;

    if (dragging) {
        const Vector3 delta = (pointer - prevPosition) * pixelToPlayground * touchSens;
        targetPosition += {delta.x, 0, delta.y * heightToWidthCoef};
    }
    const Vector2 held = keys * (keySteerSpeed * Time::DeltaTime());
    targetPosition += {held.x, 0, held.y};
    targetPosition = {Mathf::Clamp(targetPosition.x, leftBound, rightBound), 0,
                      Mathf::Clamp(targetPosition.z, bottomBound + stageOffsetZ, stageOffsetZ + topBound)};
    holeTransform->SetPosition(Vector3::Lerp(holeTransform->Position(), targetPosition, EASING));
    GroundGenerator::UpdateGround();
    prevPosition = pointer;
}
