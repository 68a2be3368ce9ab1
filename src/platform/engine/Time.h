#pragma once
// The frame clock as game code reads it. Values are fixed for the whole frame.
#include <cstdint>

struct TimeState;

class Time {
public:
    // Scaled delta of this frame; during a physics-step call, the fixed step length.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Scaled game time since start, as of the start of this frame.
    static float GameTime();
    // Unscaled real time since start.
    static float RealTime();
    static float TimeSinceLevelLoad();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale();
    static void SetTimeScale(float scale);
    static std::uint64_t FrameCount();

private:
    // The current engine's clock, writable.
    static TimeState& State();
};
