// Interstitial pacing on the wall clock: the delay before the first interstitial and between them.
#include <chrono>

#include "ads/AdsFixture.h"

namespace {

class AdsIntervalsTest : public AdsFixture {
protected:
    // The manager is built in the constructor, so it exists before a test body touches the pacing
    // statics.
    AdsIntervalsTest() { MakeManager(Units(false)); }
};

// One question put to the pacing, with its times counted from the start of the game. A delayFirst
// of -1 stands for no first delay, so the delay between ads applies, while 0 is a real delay that
// has already passed. Once there was a close, it is what counts: closed at 80 and asked at 100
// gives 20 s of the 30, so refused; asked at 110.1 gives 30.1 s, so allowed.
struct PacingCase {
    const char* name;
    float delayFirst;
    float delayBetweenAds;
    float askAt;        // seconds after the start
    bool shownBefore;   // an interstitial has been shown in this run
    float lastCloseAt;  // seconds after the start a full-screen ad closed, or negative for none
    bool allowed;
};

TEST_F(AdsIntervalsTest, PacingFollowsTheFirstDelayThenTheDelayAfterTheLastClose) {
    const PacingCase cases[] = {
        {"first waits the between delay when no first delay", -1, 30, 29, false, -1, false},
        {"first allowed at the between delay", -1, 30, 30.1f, false, -1, true},
        {"first waits its own delay", 60, 30, 45, false, -1, false},
        {"first allowed after its own delay", 60, 30, 60.1f, false, -1, true},
        {"later ones wait from the last close", 60, 30, 100, true, 80, false},
        {"later ones allowed 30 s after the close", 60, 30, 110.1f, true, 80, true},
        {"a rewarded close also counts", -1, 30, 40, false, 20, false},
        {"a delay of 0 allows at once", 0, 0, 0, false, -1, true},
        {"exactly the delay after the close is allowed", -1, 30, 50, true, 20, true},
        {"a clock set back only postpones", -1, 30, 100, true, 120, false},
    };
    // A wall clock the test sets: every case starts a fresh clock at the game's start.
    WallClock::TimePoint wall{std::chrono::hours(24 * 365 * 50)};
    // The clock reads `wall` by reference, so each assignment to it below moves the time at once.
    WallClock::Set([&wall] { return wall; });
    const auto at = [](WallClock::TimePoint start, float seconds) {
        // Fractional seconds do not convert implicitly to a clock duration that counts whole
        // ticks, hence the cast.
        return start + std::chrono::duration_cast<WallClock::TimePoint::duration>(
                           std::chrono::duration<double>(seconds));
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This flag is static and still set from the case before; clearing it lets CheckInit take
        // a new start.
        AdsIntervals::isInitied = false;
        IntervalsSettings::SetIsShowedOnce(c.shownBefore);
        // The start lies as far back as the game has already run: with 0.5 s of game time it is
        // `wall` less 0.5 s. `wall` still holds the moment the previous case asked.
        const WallClock::TimePoint start = at(wall, -Time::GameTime());
        AdsIntervals::CheckInit();
        if (c.lastCloseAt >= 0) {
            // The close is stamped with the current time, so the clock moves there first and to
            // the asking time afterwards. In the last case that second move goes backwards, from
            // 120 to 100.
            wall = at(start, c.lastCloseAt);
            AdsIntervals::OnAdsWatch();
        }
        wall = at(start, c.askAt);
        // A new object for each case, with both delays set before the first question, because the
        // intervals are built once.
        IntervalsSettings pacing;
        pacing.intervals.delayFirst = c.delayFirst;
        pacing.intervals.delayBetweenAds = c.delayBetweenAds;
        EXPECT_EQ(pacing.isAdsAllowed(), c.allowed);
    }
}

TEST_F(AdsIntervalsTest, TheFirstRuleLogsWhichDelayItTook) {
    IntervalsSettings pacing;
    pacing.intervals.delayBetweenAds = 30;
    // This first call fixes the intervals of `pacing`, which is why the 2.5 assigned below goes
    // unseen and a second object is needed to test it.
    EXPECT_FLOAT_EQ(pacing.DelayCurrent(), 30);
    EXPECT_TRUE(log.Contains("### [ADS]: delay1+ 30"));
    pacing.intervals.delayFirst = 2.5f;
    EXPECT_FLOAT_EQ(pacing.DelayCurrent(), 30) << "the intervals are built once";
    IntervalsSettings first;
    first.intervals.delayFirst = 2.5f;
    EXPECT_FLOAT_EQ(first.DelayCurrent(), 2.5f);
    EXPECT_TRUE(log.Contains("### [ADS]: delay0 2.5"));
    // `first` was never given a delay between ads, so its default of 0 is what comes back.
    first.SetAdsShowed();
    EXPECT_FLOAT_EQ(first.DelayCurrent(), 0) << "once one was shown, the delay between ads";
}

TEST_F(AdsIntervalsTest, RemoteKeysAreReadOnlyWhenSwitchedOnAndFetched) {
    RemoteInterval authored("inter_delay", false, "custom_key", 12);
    // The custom key is chosen over the built-in name even though the remote switch is off; the
    // switch bears on the delay, not on the key.
    EXPECT_EQ(authored.remoteDelayKeyCurrent(), "custom_key");
    EXPECT_FLOAT_EQ(authored.Delay(), 12);
    RemoteInterval builtIn("inter_delay", true, "", 12);
    EXPECT_EQ(builtIn.remoteDelayKeyCurrent(), "inter_delay");
    EXPECT_FLOAT_EQ(builtIn.Delay(), 12) << "before a fetch the authored delay holds";
}

}  // namespace
