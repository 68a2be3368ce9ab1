#pragma once
// What the engine collects about itself: the session's start, its length and the frames per second, logged
// to the analytics client only while both engine analytics switches (device statistics and collection) are
// on. It lives on an object of its own, kept through scene loads.
//
//   EngineSessionStats::Install();   // once, after the engine is made
#include <cstdint>
#include <string_view>

#include "platform/engine/Component.h"

class KeyValueStore;

class EngineSessionStats : public Copyable<EngineSessionStats> {
public:
    static constexpr std::string_view SESSION_START = "engine_session_start";
    static constexpr std::string_view SESSION_LENGTH = "engine_session_length";
    static constexpr std::string_view FRAME_RATE = "engine_frame_rate";
    // Real seconds over which the frames per second are averaged and reported.
    static constexpr double FRAME_RATE_PERIOD = 60;

    static EngineSessionStats* Install();

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { ReportLength(); }

private:
    // Both switches, read from the store again only after it may have changed: this is asked every frame.
    bool Collecting();
    void ReportLength();

    const KeyValueStore* _switchesStore = nullptr;
    std::uint64_t _switchesChanges = 0;
    bool _collecting = false;
    bool _startReported = false;
    double _periodStart = 0;
    int _framesInPeriod = 0;
};
