/*
 * Turns frame updates and pause or quit callbacks into events for the current AnalyticsClient.
 * Update drives the work: the first frame found collecting reports the start, and later ones feed
 * the frame rate average. The length goes out only after a start has, and again at each pause, so
 * one session can log several lengths.
 */
#include "platform/sdk/analytics/EngineSessionStats.h"

#include <cmath>
#include <cstdint>

#include "platform/device/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/storage/Prefs.h"

namespace {

void Report(std::string_view name, std::string_view parameter, std::int64_t value) {
    if (AnalyticsClient* client = AnalyticsClient::Current())
        client->LogEvent(name, {{std::string(parameter), value}});
}

}  // namespace

EngineSessionStats* EngineSessionStats::Install() {
    GameObject* object = GameObject::Create("EngineSessionStats");
    object->DontDestroyOnLoad();
    return object->AddComponent<EngineSessionStats>();
}

bool EngineSessionStats::Collecting() {
    const KeyValueStore* store = Prefs::Store();
    const std::uint64_t changes = KeyValueStore::ChangeCount();
    // The cached answer holds while both the store pointer and the change count are the same. With
    // no store there is nothing to compare, so the switches are asked on each call.
    if (store == nullptr || store != _switchesStore || changes != _switchesChanges) {
        _collecting = EngineAnalytics::DeviceStatsEnabled() && EngineAnalytics::Enabled();
        _switchesStore = store;
        _switchesChanges = changes;
    }
    return _collecting;
}

void EngineSessionStats::Update() {
    if (!Collecting()) {
        // A period begins only while collecting, so a switched-off stretch is never averaged in.
        _framesInPeriod = 0;
        _periodStart = Time::RealTime();
        return;
    }
    if (!_startReported) {
        _startReported = true;
        Report(SESSION_START, "frame", static_cast<std::int64_t>(Time::FrameCount()));
    }
    ++_framesInPeriod;
    const double elapsed = Time::RealTime() - _periodStart;
    if (elapsed < FRAME_RATE_PERIOD) return;
    // Divides by the time really elapsed, which can overshoot the period: 3,030 frames in 60.6
    // seconds report 50.
    Report(FRAME_RATE, "fps", std::llround(_framesInPeriod / elapsed));
    _framesInPeriod = 0;
    _periodStart = Time::RealTime();
}

void EngineSessionStats::OnApplicationPause(bool paused) {
    // Going to the background is where a phone's session may end for good.
    if (paused) ReportLength();
}

void EngineSessionStats::ReportLength() {
    if (Collecting() && _startReported) Report(SESSION_LENGTH, "seconds", std::llround(Time::RealTime()));
}
