/*
 * Frames the current stage, carries the camera rig to the second one and shakes it. The aspect
 * table turns the screen's shape into an offset, which the controller keeps as the first-stage
 * position and shifts along z for the second. Awake reads both positions, and Update reads them
 * again when the screen size changes, so Awake must have run before the rig is first placed. The
 * travel is a routine that advances on physics steps, while the shake advances once a frame in its
 * own Update.
 */
#include "core/CameraController.h"

#include <algorithm>
#include <cmath>

#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace {
constexpr float STAGES_DISTANCE_Z = GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;
constexpr float ARRIVAL_TOLERANCE = 0.01f;
// Share of the way to the moved-towards point the rig covers each physics step.
constexpr float MOVE_EASING = 0.7f;
// Compared exactly, so 0 is a real override and not a request to keep the setting.
constexpr float KEEP_VALUE = -1.0f;
constexpr int TICK_MIN = -100;
constexpr int TICK_MAX_EXCLUSIVE = 100;
constexpr float POSITION_SHARE = 0.2f;

float RandomTick() {
    return static_cast<float>(Random::Range(TICK_MIN, TICK_MAX_EXCLUSIVE));
}

// The override is written into the settings themselves, so it stays in force for later shakes that
// pass KEEP_VALUE.
void Override(float& value, float overrideValue) {
    if (overrideValue != KEEP_VALUE) value = overrideValue;
}
}  // namespace

// --- CameraAspectSetuper ---

CameraAspectSetuper::AspectRatioSettings CameraAspectSetuper::AspectRatioSettings::GetInterpolatedSettings(
    const AspectRatioSettings& smallerSettings, const AspectRatioSettings& biggerSettings,
    float interpolationCoef) {
    // Only the offset is blended; the ratio of 0 is a filler, as the rig reads nothing but
    // cameraOffset.
    return {"interpolated", 0,
            Vector3::Lerp(smallerSettings.cameraOffset, biggerSettings.cameraOffset, interpolationCoef)};
}

CameraAspectSetuper::AspectRatioSettings CameraAspectSetuper::GetSettings() {
    if (aspectRatiosSettings.empty()) {
        Debug::LogError("CameraAspectSetuper: the aspect table has no rows; using the editor position");
        return {"editor", 0, CameraController::STAGE_ONE_CAM_POS_EDITOR};
    }
    // Widest first, whatever the authored order, because the search below depends on it. The sort
    // is stable, so of two rows with equal ratios the first authored one wins an exact match.
    std::stable_sort(aspectRatiosSettings.begin(), aspectRatiosSettings.end(),
                     [](const AspectRatioSettings& a, const AspectRatioSettings& b) {
                         return a.aspectRatio > b.aspectRatio;
                     });
    float aspect = 0;
    if (cameraRef != nullptr) {
        aspect = cameraRef->Aspect();
    } else {
        Debug::LogWarning("CameraAspectSetuper: no camera set; using the screen's aspect ratio");
        aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
    }

    const auto& rows = aspectRatiosSettings;
    size_t i = 0;
    // Stops at the first row narrower than the screen; a screen narrower than every row takes the
    // last one, unblended.
    for (;; ++i) {
        if (aspect == rows[i].aspectRatio) return rows[i];
        if (aspect > rows[i].aspectRatio) break;
        if (i + 1 == rows.size()) return rows[i];
    }
    // A screen wider than every row has no wider neighbour to blend with.
    if (i == 0) return rows[0];
    // With rows of 0.75 and 0.5, a ratio of 0.5625 gives 0.0625 / 0.25 = 0.25: a quarter of the
    // way from the narrow row's offset to the wide one's. The divisor cannot be 0, since the ratio
    // lies above row i and below row i - 1.
    const float coef = (aspect - rows[i].aspectRatio) / (rows[i - 1].aspectRatio - rows[i].aspectRatio);
    return AspectRatioSettings::GetInterpolatedSettings(rows[i], rows[i - 1], coef);
}

// --- CameraShake ---

void CameraShake::ShakeOnce(float magnitudeOverride, float roughnessOverride, float fadeInTimeOverride,
                            float fadeOutTimeOverride) {
    // A random start in the noise makes shakes differ. The strength is left alone, so a shake
    // begun during another goes on from there.
    tick = RandomTick();
    Override(settings.magnitude, magnitudeOverride);
    Override(settings.roughness, roughnessOverride);
    Override(settings.fadeInDuration, fadeInTimeOverride);
    Override(settings.fadeOutDuration, fadeOutTimeOverride);
    isLooping = false;
    isActive = true;
    onFadeInState = true;
}

void CameraShake::StartShaking(float fadeInTime) {
    tick = RandomTick();
    // Update raises the strength only for a duration above 0, so an instant start has to set it
    // here.
    if (fadeInTime == 0) currentShakeIntensivity = 1;
    Override(settings.fadeInDuration, fadeInTime);
    isLooping = true;
    isActive = true;
    onFadeInState = true;
}

void CameraShake::StopShaking(float fadeOutTime) {
    if (fadeOutTime == 0) currentShakeIntensivity = 0;
    Override(settings.fadeOutDuration, fadeOutTime);
    isLooping = false;
    // Update must run at least once more, as it is what puts the transform back to rest.
    isActive = true;
    onFadeInState = false;
}

Vector3 CameraShake::MultiplyVectors(Vector3 v, Vector3 w) {
    return Vector3::Scale(v, w);
}

void CameraShake::Awake() {
    isActive = false;
    transformRef = &transform();
}

void CameraShake::Update() {
    if (!isActive) return;
    // Taking off 0.5 centres the noise on the rest pose, and each axis samples it along another
    // line so that they do not move in step.
    noise = {Mathf::PerlinNoise(tick, 0) - 0.5f, Mathf::PerlinNoise(0, tick) - 0.5f,
             Mathf::PerlinNoise(tick, tick) - 0.5f};

    const float frameTime = Time::DeltaTime();
    if (onFadeInState || isLooping) {
        // A one-off shake clears the flag in the frame after its strength reaches 1 and fades out
        // from the next; a looping one stays in this branch.
        if (settings.fadeInDuration > 0 && currentShakeIntensivity < 1)
            currentShakeIntensivity += frameTime / settings.fadeInDuration;
        else if (!isLooping)
            onFadeInState = false;
        tick += frameTime * settings.roughness;
    } else {
        currentShakeIntensivity = settings.fadeOutDuration > 0
                                      ? currentShakeIntensivity - frameTime / settings.fadeOutDuration
                                      : 0.0f;
        // Scaled by the strength, so the shake also slows down as it fades.
        tick += frameTime * settings.roughness * currentShakeIntensivity;
    }

    // With noise 0.25, magnitude 4 and strength 0.5 the delta is 0.5; at an influence of 1 that
    // turns by 0.5 and shifts by 0.1. The offsets replace the previous frame's, so they cannot add
    // up to a drift.
    offsetDelta = noise * settings.magnitude * currentShakeIntensivity;
    positionOffset = MultiplyVectors(offsetDelta * POSITION_SHARE, settings.positionInfluence);
    rotationOffset = MultiplyVectors(offsetDelta, settings.rotationInfluence);
    transformRef->SetLocalPosition(positionOffset);
    transformRef->SetLocalEulerAngles(rotationOffset);

    // The last fade-out step may take the strength below 0; the rest pose then replaces the offset
    // just set.
    if (currentShakeIntensivity <= 0) {
        isActive = false;
        transformRef->SetLocalPosition(Vector3::Zero());
        transformRef->SetLocalRotation(Quaternion::Identity());
    }
}

// --- CameraController ---

void CameraController::InitCameraOnFirstStage() {
    // A level may start again while the rig is still travelling; the travel must not carry on.
    StopRoutine(_stageMove);
    _overSecondStage = false;
    transformRef->SetPosition(stageOnePosition);
}

void CameraController::MoveToSecondStage() {
    StopRoutine(_stageMove);
    // Stays set after the arrival, so that a later resize keeps the rig over the second stage.
    _overSecondStage = true;
    _stageMove = StartRoutine(MoveToSecondStageRoutine());
}

void CameraController::ReadAspectTable() {
    _screenRead = {Screen::Width(), Screen::Height()};
    if (aspectSetuper != nullptr) {
        stageOnePosition = aspectSetuper->GetSettings().cameraOffset;
    } else {
        Debug::LogError("CameraController: no aspect table set; using the editor position");
        stageOnePosition = STAGE_ONE_CAM_POS_EDITOR;
    }
    stageTwoPosition = stageOnePosition + Vector3{0, 0, STAGES_DISTANCE_Z};
}

void CameraController::Update() {
    // A desktop window can change its shape at any time; the framing follows it. A rig at rest moves to
    // the new position of its stage at once; a travelling one ends there.
    if (_screenRead == std::pair{Screen::Width(), Screen::Height()} || aspectSetuper == nullptr) return;
    ReadAspectTable();
    if (!_stageMove.IsRunning())
        transformRef->SetPosition(_overSecondStage ? stageTwoPosition : stageOnePosition);
}

void CameraController::ShakeCamera() {
    if (cameraShake == nullptr) {
        Debug::LogError("CameraController.ShakeCamera: no camera shake set");
        return;
    }
    cameraShake->ShakeOnce(KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE);
}

void CameraController::Awake() {
    instance = this;
    transformRef = &transform();
    ReadAspectTable();
}

// Reads stageTwoPosition anew at each step, so a resize on the way moves the destination.
Routine CameraController::MoveToSecondStageRoutine() {
    const NextPhysicsStep nextStep;
    while (std::fabs(transformRef->Position().z - stageTwoPosition.z) > ARRIVAL_TOLERANCE) {
        const Vector3 current = transformRef->Position();
        const Vector3 moved = Vector3::MoveTowards(current, {current.x, current.y, stageTwoPosition.z},
                                                   movingSpeed * Time::FixedDeltaTime());
        // At speed 6 and a step of 0.02 s the limit is 0.12 units, of which 0.084 is covered.
        // Within the limit each step leaves 30% of the remaining way, so the tolerance has to end
        // the loop.
        transformRef->SetPosition(Vector3::Lerp(current, moved, MOVE_EASING));
        co_await nextStep;
    }
    // Closes the remaining gap and takes up x and y, which the loop leaves alone but a resize may
    // have changed.
    transformRef->SetPosition(stageTwoPosition);
}
