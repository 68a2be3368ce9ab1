// Delayed actions on real time, the start-up delay of the first loads, the 2017 clock, and the queue that
// brings actions from any thread to the main thread.
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsFixture.h"
#include "ads/TandemMainThreadDispatcher.h"

namespace {

class HelperTest : public AdsFixture {};

TEST_F(HelperTest, ActionsFromAWorkerThreadRunInOrderInTheNextDrain) {
    AdNetworksManager& ads = MakeManager(Units(false));
    TandemMainThreadDispatcher* dispatcher = ads.mainThreadDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_EQ(ads.mainThreadDispatcher(), dispatcher) << "cached";
    EXPECT_TRUE(TandemMainThreadDispatcher::Exists());

    std::vector<std::string> ran;
    std::thread worker([&] {
        // `name` is captured by value because the loop variable has moved on by the time the
        // action runs. `ran` needs no lock: the worker only queues, and the actions that write to
        // it run on the main thread.
        for (const char* name : {"A", "B", "C"})
            dispatcher->Enqueue(std::function<void()>([&ran, name] { ran.emplace_back(name); }));
    });
    // Joining before D is queued makes the expected order certain.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs off the main thread";
    dispatcher->Enqueue(std::function<void()>([&] {
        ran.emplace_back("D");
        // Queued while the queue is being drained, this action still runs within the same single
        // frame.
        dispatcher->Enqueue(std::function<void()>([&] { ran.emplace_back("nested"); }));
    }));
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "B", "C", "D", "nested"}));
}

TEST_F(HelperTest, WithoutADispatcherInstanceReportsWhatToAdd) {
    // No manager is made in this test, since making one brings a dispatcher with it.
    EXPECT_FALSE(TandemMainThreadDispatcher::Exists());
    try {
        TandemMainThreadDispatcher::Instance();
        FAIL() << "no dispatcher is registered";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("could not be found"), std::string::npos);
    }
}

TEST_F(HelperTest, DelayedActionsCountRealTimeAndTheFirstLoadsWaitASecond) {
    AdNetworksManager& ads = MakeManager(Units(false));
    int ran = 0;
    Time::SetTimeScale(0);
    // Due at 5 s of real time: still pending after 4.9 s, run by 5.1 s.
    ads.helper().ActionDelayed([&] { ++ran; }, 5);
    Seconds(4.9f);
    EXPECT_EQ(ran, 0);
    Seconds(0.2f);
    EXPECT_EQ(ran, 1) << "a frozen game clock does not hold it";
    // The time scale is static, so it is put back for whatever runs next.
    Time::SetTimeScale(1);
}

TEST_F(HelperTest, TheFirstLoadsWaitASecondAndLaterOnesBarelyAtAll) {
    // Before initialisation the manager's init time is 0, so the game time since start decides.
    AdNetworksManager& ads = MakeManager(Units(false));
    for (auto [askedAt, waits] : {std::pair{0.5f, 1.0f}, std::pair{2.0f, 0.01f}}) {
        // Only the remainder is advanced. The first round ends near 0.5 + 1.1 = 1.6 s, so the
        // second moves on by about 0.4 s to reach 2.0.
        Seconds(askedAt - Time::GameTime());
        ASSERT_NEAR(ads.secondsAfterInit(), askedAt, 0.02f);
        // -1 marks an action that has not run; it must run within this round, as it writes to this
        // local.
        float ranAt = -1;
        ads.helper().ActionDelayedMaxDepends([&] { ranAt = Time::RealTime(); });
        const float asked = Time::RealTime();
        Seconds(1.1f);
        ASSERT_GE(ranAt, 0) << "asked at " << askedAt;
        // Actions run on frame boundaries, so one may come up to a frame of 1/60 s late.
        EXPECT_NEAR(ranAt - asked, waits, 1.0f / 60 + 1e-3f) << "asked at " << askedAt;
    }
}

TEST_F(HelperTest, CurrentTimeCountsWholeSecondsSince2017) {
    using namespace std::chrono;
    // 59.9 s after the start of 2017: the fraction is dropped, not rounded up to 60.
    const auto at = sys_days{year{2017} / January / 1} + milliseconds(59900);
    WallClock::Set([at] { return time_point_cast<WallClock::TimePoint::duration>(at); });
    EXPECT_EQ(AdNetworksHelper::CurrentTime(), 59);
}

}  // namespace
