#pragma once
// Relative drag steering of the hole within the current stage's playground. Held keys or a pad's stick
// steer through the same target: it moves at keySteerSpeed in their direction, clamped like a drag.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class Transform;

class TouchController : public Copyable<TouchController> {
public:
    static inline Ref<TouchController> instance;
    // Width over height of the screen the drag mapping is made for; wider screens steer as this one would.
    static constexpr float UPRIGHT_PHONE_ASPECT = 9.0f / 16.0f;

    float touchSens = 1.0f;  // authored
    // Playground units a second that a fully held direction moves the target; authored.
    float keySteerSpeed = 4.0f;
    bool isTouchActive = false;
    // From the screen's size at creation and before every steered frame.
    float pixelToPlayground = 0;
    float heightToWidthCoef = 0;
    float leftBound = 0.5f;
    float rightBound = 5.0f;
    float topBound = 9.0f;
    float bottomBound = 0.5f;
    Vector3 prevPosition;
    Vector3 targetPosition;
    Transform* holeTransform = nullptr;
    float stageOffsetZ = 0;
    bool keysWereHeld = false;

    void Activate();
    void Deactivate();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // The scale from the screen's current size.
    void ReadScreen();
};
