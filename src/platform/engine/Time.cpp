/*
 * Exposes the current engine's clock, narrowing its times to float for callers while the frame
 * count stays a 64-bit integer. Every accessor goes through State(), so results follow whichever
 * engine is current.
 */
#include "platform/engine/Time.h"

#include "platform/engine/Engine.h"

TimeState& Time::State() {
    return Engine::Current()._time;
}

float Time::DeltaTime() {
    const TimeState& t = State();
    return static_cast<float>(t.inPhysicsStep ? t.fixedDeltaTime : t.deltaTime);
}
float Time::UnscaledDeltaTime() {
    return static_cast<float>(State().unscaledDeltaTime);
}
float Time::GameTime() {
    return static_cast<float>(State().gameTime);
}
float Time::RealTime() {
    return static_cast<float>(State().realTime);
}
float Time::TimeSinceLevelLoad() {
    // Subtracts before narrowing to float, which keeps short intervals precise after a long run.
    return static_cast<float>(State().gameTime - State().sceneLoadTime);
}
float Time::FixedDeltaTime() {
    return static_cast<float>(State().fixedDeltaTime);
}
void Time::SetFixedDeltaTime(float seconds) {
    // Zero, negative and NaN lengths are ignored and the old step stays.
    if (seconds > 0) State().fixedDeltaTime = seconds;
}
float Time::TimeScale() {
    return static_cast<float>(State().timeScale);
}
void Time::SetTimeScale(float scale) {
    // Unlike the step length, a negative or NaN scale is stored as 0, which pauses game time.
    State().timeScale = scale > 0 ? scale : 0;
}
std::uint64_t Time::FrameCount() {
    return State().frameCount;
}
