#pragma once
// The camera rig: the first-stage position from the aspect table, the travel to the second stage and the
// shake when a run ends on an obstacle.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class Camera;
class Transform;

class CameraAspectSetuper : public Copyable<CameraAspectSetuper> {
public:
    struct AspectRatioSettings {
        std::string ratioLabel = "new ratio";
        float aspectRatio = 0;
        Vector3 cameraOffset;

        static AspectRatioSettings GetInterpolatedSettings(const AspectRatioSettings& smallerSettings,
                                                           const AspectRatioSettings& biggerSettings,
                                                           float interpolationCoef);
    };

    std::vector<AspectRatioSettings> aspectRatiosSettings;  // authored; at least one row
    Camera* cameraRef = nullptr;                            // authored

    // Without rows, an error and the editor's first-stage position; without a camera, the screen's ratio.
    AspectRatioSettings GetSettings();
};

class CameraShake : public Copyable<CameraShake> {
public:
    // Authored; a one-off shake may override them.
    struct Settings {
        float magnitude = 0;
        float roughness = 0;
        float fadeInDuration = 0;
        float fadeOutDuration = 0;
        Vector3 positionInfluence = Vector3::One();
        Vector3 rotationInfluence = Vector3::One();
    };
    Settings settings;

    Transform* transformRef = nullptr;
    Vector3 noise;
    Vector3 offsetDelta;
    Vector3 positionOffset;
    Vector3 rotationOffset;
    bool isActive = false;
    bool onFadeInState = false;
    bool isLooping = false;
    float tick = 0;
    float currentShakeIntensivity = 0;

    void ShakeOnce(float magnitudeOverride, float roughnessOverride, float fadeInTimeOverride,
                   float fadeOutTimeOverride);
    void StartShaking(float fadeInTime);
    void StopShaking(float fadeOutTime);
    static Vector3 MultiplyVectors(Vector3 v, Vector3 w);

    void Awake() override;
    void Update() override;
};

class CameraController : public Copyable<CameraController> {
public:
    static inline Ref<CameraController> instance;
    static inline const Vector3 STAGE_ONE_CAM_POS_EDITOR{2.75f, 10.3f, -0.7f};
    static inline const Vector3 STAGE_TWO_CAM_POS_EDITOR{2.75f, 10.3f, 14.8f};

    Vector3 stageOnePosition;
    Vector3 stageTwoPosition;
    float movingSpeed = 6.0f;                      // authored
    CameraShake* cameraShake = nullptr;            // authored
    CameraAspectSetuper* aspectSetuper = nullptr;  // authored
    Transform* transformRef = nullptr;

    void InitCameraOnFirstStage();
    void MoveToSecondStage();
    void ShakeCamera();

    void Awake() override;
    void Update() override;

private:
    Routine MoveToSecondStageRoutine();
    // The stage positions from the aspect table for the screen's current shape.
    void ReadAspectTable();

    RoutineHandle _stageMove;
    bool _overSecondStage = false;
    std::pair<int, int> _screenRead;  // the screen size the positions were read for
};
