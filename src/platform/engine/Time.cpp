#include "platform/engine/Time.h"

#include "platform/engine/Engine.h"

namespace {
TimeState& Clock() {
    return Engine::Current().Clock();
}
}  // namespace

float Time::DeltaTime() {
    const TimeState& t = Clock();
    return static_cast<float>(t.inPhysicsStep ? t.fixedDeltaTime : t.deltaTime);
}
float Time::UnscaledDeltaTime() {
    return static_cast<float>(Clock().unscaledDeltaTime);
}
float Time::GameTime() {
    return static_cast<float>(Clock().gameTime);
}
float Time::RealTime() {
    return static_cast<float>(Clock().realTime);
}
float Time::TimeSinceLevelLoad() {
    return static_cast<float>(Clock().gameTime - Clock().sceneLoadTime);
}
float Time::FixedDeltaTime() {
    return static_cast<float>(Clock().fixedDeltaTime);
}
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds > 0) Clock().fixedDeltaTime = seconds;
}
float Time::TimeScale() {
    return static_cast<float>(Clock().timeScale);
}
void Time::SetTimeScale(float scale) {
    Clock().timeScale = scale > 0 ? scale : 0;
}
std::uint64_t Time::FrameCount() {
    return Clock().frameCount;
}
