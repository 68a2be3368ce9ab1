/*
 * Converts between world space and screen pixels for a perspective view, and finds the camera in
 * use through a shared list. Projection goes through the view matrix, then the perspective matrix,
 * then scaling to pixels; picking runs the same steps backwards from the field of view and aspect.
 * Nothing is cached, so a changed transform, lens setting or screen size counts at the next call.
 */
#include "platform/render/Camera.h"

#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/render/Screen.h"

namespace {
// Made before main, so that the first look-up in the middle of play allocates nothing.
ComponentsOfType<Camera> g_cameras;
}  // namespace

Camera* Camera::main() {
    return Engine::HasCurrent() ? g_cameras.FirstActive() : nullptr;
}

void Camera::SetFieldOfView(float degrees) {
    // Keeps the half angle below 90 degrees, where the tangent used for picking would blow up.
    _fieldOfView = Mathf::Clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(nearPlane > 0 && farPlane > nearPlane)) {
        Debug::LogWarning("Camera: ignoring the clip planes " + std::to_string(nearPlane) + " .. " +
                          std::to_string(farPlane));
        return;
    }
    _nearClipPlane = nearPlane;
    _farClipPlane = farPlane;
}

int Camera::PixelWidth() const {
    return Screen::Width();
}

int Camera::PixelHeight() const {
    return Screen::Height();
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // The world is left-handed (+z forward); flipping z turns the camera's view into GL's -z view.
    Matrix4x4 flipZ;
    flipZ.At(2, 2) = -1;
    // Unit scale keeps the object's own scale from stretching the view.
    Matrix4x4 cameraToWorld = Matrix4x4::TRS(transform().Position(), transform().Rotation(), Vector3::One());
    return flipZ * cameraToWorld.Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return Matrix4x4::Perspective(_fieldOfView, Aspect(), _nearClipPlane, _farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 view = WorldToCameraMatrix().MultiplyPoint(world);
    float depth = -view.z;
    Vector3 ndc = ProjectionMatrix().MultiplyPoint(view);
    return {(ndc.x + 1) * 0.5f * static_cast<float>(PixelWidth()),
            (ndc.y + 1) * 0.5f * static_cast<float>(PixelHeight()), depth};
}

Ray Camera::ScreenPointToRay(Vector2 pixel) const {
    float ndcX = pixel.x / static_cast<float>(PixelWidth()) * 2 - 1;
    float ndcY = pixel.y / static_cast<float>(PixelHeight()) * 2 - 1;
    float tanHalf = std::tan(_fieldOfView * Mathf::DEG2RAD * 0.5f);
    // At depth 1 the view's half height is tanHalf, so the centre pixel (ndc 0, 0) gives (0, 0,
    // 1), straight ahead.
    Vector3 local{ndcX * tanHalf * Aspect(), ndcY * tanHalf, 1.0f};
    return {transform().Position(), (transform().Rotation() * local).Normalized()};
}
