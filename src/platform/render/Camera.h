#pragma once
// A perspective camera looking along its object's forward axis (+z), with +y up. It always covers the whole
// screen, so its pixel size is the screen's and its aspect ratio is pixel width / pixel height.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
};

class Camera : public Copyable<Camera> {
public:
    // The first active and enabled camera in creation order, or null.
    static Camera* main();

    float FieldOfView() const { return _fieldOfView; }
    // Vertical, in degrees; values outside 1..179 are clamped.
    void SetFieldOfView(float degrees);
    float NearClipPlane() const { return _nearClipPlane; }
    float FarClipPlane() const { return _farClipPlane; }
    // Needs 0 < near < far; otherwise a warning is logged and the planes stay.
    void SetClipPlanes(float nearPlane, float farPlane);
    Color BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(Color color) { _backgroundColor = color; }

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    // World to camera space in the renderer's convention: right-handed, looking down -z.
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;
    // Pixels from the bottom left of the screen; z is the distance in front of the camera along its axis.
    // A point behind the camera (z < 0) comes out mirrored through the screen centre.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the camera through a pixel position.
    Ray ScreenPointToRay(Vector2 pixel) const;

private:
    float _fieldOfView = 60.0f;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000.0f;
    Color _backgroundColor = Color::FromHex(0x314D79);
};
