/*
 * Derives the canvas size from the screen and keeps the canvas registered with UiEventSystem while
 * it is enabled. Nothing is cached, so a changed resolution or scaler counts from the next call.
 */
#include "platform/ui/Canvas.h"

#include "platform/engine/Engine.h"
#include "platform/render/Screen.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiEventSystem.h"

float Canvas::ScaleFactor() const {
    const CanvasScaler* scaler = gameObject().GetComponent<CanvasScaler>();
    return scaler != nullptr ? scaler->ScaleFactorFor(Screen::Width(), Screen::Height()) : 1.0f;
}

Rect Canvas::CanvasRect() const {
    float scale = ScaleFactor();
    // A 1920x1080 screen at scale 2 gives 960x540 units.
    return {0, 0, static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
}

void Canvas::OnEnable() {
    Engine::Current().System<UiEventSystem>().AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (auto* events = Engine::Current().FindSystem<UiEventSystem>()) events->RemoveCanvas(*this);
}
