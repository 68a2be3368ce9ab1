/*
 * Drives EngineSessionStats with simulated frames, pauses and quits, then compares the events that
 * the analytics client stored. The fixture makes its own client the current one; the tests set the
 * two switches, install the component, run frames and read the events back in order. Frame counts
 * stand for time at 60 frames a second, so 3600 frames make the minute after which a frame rate is
 * reported.
 */
#include "platform/sdk/analytics/EngineSessionStats.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/StoredEvents.h"
#include "support/TempDir.h"

namespace {

class EngineSessionStatsTest : public EngineTest {
protected:
    EngineSessionStatsTest() {
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path;
        client = std::make_unique<AnalyticsClient>(setup);
        AnalyticsClient::SetCurrent(client.get());
    }
    // The body runs before the members are destroyed, so the current client is cleared while the
    // object still exists.
    ~EngineSessionStatsTest() override { AnalyticsClient::SetCurrent(nullptr); }

    static void Switches(bool deviceStats, bool collection) {
        EngineAnalytics::SetDeviceStatsEnabled(deviceStats);
        EngineAnalytics::SetEnabled(collection);
    }
    std::vector<std::string> Stored() { return StoredEvents(*client, dir.path); }

    InMemorySettings settings;
    // Declared before client and so destroyed after it: the client does not outlive the directory
    // object it took its path from.
    TempDir dir;
    std::unique_ptr<AnalyticsClient> client;
};

TEST_F(EngineSessionStatsTest, ReportsTheSessionAndItsFrameRateWhileBothSwitchesAreOn) {
    Switches(true, true);
    EngineSessionStats::Install();
    Frames(60 * 60 + 2);  // a minute of real time at 60 frames a second
    // Pause and quit each report the length so far in whole seconds: 3602 frames give 60, and 60
    // more give 61.
    engine.SendApplicationPause(true);
    engine.SendApplicationPause(false);
    Frames(60);
    engine.SendApplicationQuit();
    EXPECT_EQ(Stored(), (std::vector<std::string>{"engine_session_start frame=1", "engine_frame_rate fps=60",
                                                  "engine_session_length seconds=60",
                                                  "engine_session_length seconds=61"}));
}

TEST_F(EngineSessionStatsTest, NothingGoesOutWhileEitherSwitchIsOff) {
    for (auto [deviceStats, collection] : {std::pair{false, false}, {true, false}, {false, true}}) {
        Switches(deviceStats, collection);
        EngineSessionStats* stats = EngineSessionStats::Install();
        Frames(61 * 60);
        engine.SendApplicationPause(true);
        engine.SendApplicationQuit();
        DestroyImmediate(&stats->gameObject());
    }
    EXPECT_TRUE(Stored().empty());
}

TEST_F(EngineSessionStatsTest, SwitchedOnLaterTheSessionStartsThenAndTheOffStretchIsNotAveraged) {
    Switches(false, false);
    EngineSessionStats::Install();
    // 1800 frames pass with the switches off, so the start is reported at frame 1801 and the frame
    // rate takes a full minute of its own after that.
    Frames(30 * 60);
    Switches(true, true);
    Frames(1);
    Frames(60 * 60);
    EXPECT_EQ(Stored(),
              (std::vector<std::string>{"engine_session_start frame=1801", "engine_frame_rate fps=60"}));
}

// The switches are read again only once something was written, so every way of writing must be seen: a
// write to the store itself, a delete, and another store taking over.
TEST_F(EngineSessionStatsTest, EveryChangeOfTheSwitchesIsSeenAtTheNextFrame) {
    Switches(true, false);
    EngineSessionStats::Install();
    Frames(10);
    settings.store->SetInt(EngineAnalytics::ENABLED_KEY, 1);
    Frames(1);
    // A missing key counts as off, so the minute that follows adds no frame rate.
    settings.store->DeleteKey(EngineAnalytics::DEVICE_STATS_KEY);
    Frames(60 * 60);
    std::unique_ptr<KeyValueStore> other = KeyValueStore::InMemory();
    other->SetInt(EngineAnalytics::DEVICE_STATS_KEY, 1);
    other->SetInt(EngineAnalytics::ENABLED_KEY, 1);
    Prefs::SetStore(other.get());
    Frames(60 * 60 + 1);
    // The other store is destroyed when the test body ends, so the fixture's store has to be back
    // in place before that.
    Prefs::SetStore(settings.store.get());
    // Only the minute under the other store is collected: its frame rate, no second start.
    EXPECT_EQ(Stored(),
              (std::vector<std::string>{"engine_session_start frame=11", "engine_frame_rate fps=60"}));
}

}  // namespace
