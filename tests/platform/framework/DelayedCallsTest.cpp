/*
 * Tests calls that are scheduled to run after a delay in game time. Record schedules a call that
 * notes its tag and the time it ran, and the tests run frames and compare the notes with the order
 * and times expected. A scheduled call can be cancelled through its handle, or dropped because the
 * object named as its owner is destroyed.
 */
#include "platform/framework/DelayedCalls.h"

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineTest.h"

namespace {

class DelayedCallsTest : public EngineTest {
protected:
    // Schedules a call that records its tag and the game time it ran at.
    DelayedCallHandle Record(float seconds, std::string tag, Object* owner = nullptr) {
        // The call keeps its own copy of the tag but reaches the list through the fixture.
        return DelayedCalls::Schedule(
            seconds,
            [this, tag] {
                ran.push_back({tag, Time::GameTime()});
            },
            owner);
    }

    struct Ran {
        std::string tag;
        float gameTime;
    };
    std::vector<Ran> ran;

    std::vector<std::string> Tags() const {
        std::vector<std::string> tags;
        for (const Ran& r : ran) tags.push_back(r.tag);
        return tags;
    }
};

TEST_F(DelayedCallsTest, RunOnceInDueOrderInTheFirstFrameThatReachesTheirTime) {
    const float start = Time::GameTime();
    Record(0.5f, "late");
    Record(0.1f, "first");
    Record(0.1f, "second");  // same due time: scheduling order
    Record(0.0f, "next frame");
    // One second is enough for the longest delay of 0.5 s.
    Frames(60);

    EXPECT_EQ(Tags(), (std::vector<std::string>{"next frame", "first", "second", "late"}));
    const float frame = 1.0f / 60.0f;
    const float due[] = {0.0f, 0.1f, 0.1f, 0.5f};
    for (size_t i = 0; i < ran.size(); ++i) {
        EXPECT_GE(ran[i].gameTime + 1e-5f, start + due[i]) << ran[i].tag;
        // Together the two bounds say that a call runs in the first frame at or past its due time:
        // for 0.1 s, before about 0.117 s. The small margin absorbs float rounding.
        EXPECT_LT(ran[i].gameTime, start + due[i] + frame + 1e-5f) << ran[i].tag;
    }
    EXPECT_GT(ran[0].gameTime, start);  // never in the frame that scheduled it
}

TEST_F(DelayedCallsTest, TimeScaleZeroHoldsThemUntilTimeMovesAgain) {
    Record(0.1f, "a");
    Time::SetTimeScale(0.0f);
    Frames(120);
    EXPECT_TRUE(ran.empty());

    Time::SetTimeScale(1.0f);
    // Seven frames are about 0.117 s, just past the delay. The 120 held frames counted for
    // nothing.
    Frames(7);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a"}));
}

TEST_F(DelayedCallsTest, CancelledCallsNeverRunEvenWhenDueInTheSameFrame) {
    DelayedCallHandle doomed = Record(0.2f, "doomed");
    DelayedCallHandle cancelledByPeer = Record(0.1f, "cancelled by peer");
    // Due 0.1 ms before its victim, so due order runs it first although it was scheduled later. It
    // cancels through a reference to the local handle, which must live until the frames have run.
    DelayedCalls::Schedule(0.1f - 1e-4f, [&] { EXPECT_TRUE(DelayedCalls::Cancel(cancelledByPeer)); });
    DelayedCallHandle kept = Record(0.3f, "kept");

    EXPECT_TRUE(DelayedCalls::Cancel(doomed));
    EXPECT_FALSE(DelayedCalls::Cancel(doomed));
    EXPECT_FALSE(DelayedCalls::IsPending(doomed));
    EXPECT_TRUE(DelayedCalls::IsPending(kept));
    Frames(30);

    EXPECT_EQ(Tags(), (std::vector<std::string>{"kept"}));
    // A call that has run is treated like a cancelled one: no longer pending, and Cancel returns
    // false.
    EXPECT_FALSE(DelayedCalls::IsPending(kept));
    EXPECT_FALSE(DelayedCalls::Cancel(kept));
    EXPECT_FALSE(DelayedCalls::Cancel(DelayedCallHandle{}));
}

TEST_F(DelayedCallsTest, ACallWhoseOwnerIsDestroyedIsDropped) {
    GameObject* owner = GameObject::Create("owner");
    GameObject* survivor = GameObject::Create("survivor");
    Record(0.1f, "owned", owner);
    // Has the same due time as the owned call, which shows that only the destroyed owner's call is
    // lost.
    Record(0.1f, "survivor's", survivor);
    Destroy(owner);
    Frames(10);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"survivor's"}));
}

TEST_F(DelayedCallsTest, ACallThatReschedulesItselfRunsOncePerFrame) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        // Scheduled with no delay from inside a running call, it must still wait for the next
        // frame. If it joined the current one, that frame would never end.
        DelayedCalls::Schedule(0.0f, again);
    };
    DelayedCalls::Schedule(0.0f, again);
    Frames(3);
    EXPECT_EQ(runs, 3);
}

}  // namespace
