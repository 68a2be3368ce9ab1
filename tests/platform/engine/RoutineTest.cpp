/*
 * Tests coroutine routines that a component starts and the engine resumes as frames go by. Runner
 * logs a tag with the frame number at each resume, so a test runs frames and then compares the log
 * with the exact frames it expects. The handle from StartRoutine tells whether the routine still
 * runs, also after its object is gone. Frames here last 1/60 s, and frame numbers count from the
 * start of each test's engine.
 */
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineTest.h"

namespace {

class Runner : public Copyable<Runner> {
public:
    std::vector<std::string> steps;

    Routine NextFrames(int count) {
        steps.push_back("begin@" + std::to_string(Time::FrameCount()));
        for (int i = 0; i < count; ++i) {
            co_await NextFrame{};
            steps.push_back("frame@" + std::to_string(Time::FrameCount()));
        }
    }
    Routine Seconds(float game, float real) {
        // An argument of 0 skips its wait altogether, so each call in the tests exercises one
        // clock alone.
        if (game > 0) co_await WaitSeconds{game};
        if (real > 0) co_await WaitRealSeconds{real};
        steps.push_back("done@" + std::to_string(Time::FrameCount()));
    }
    // Writes through the caller's pointer after each resume, so the target must outlive the
    // routine.
    Routine Steps(int count, std::uint64_t* stepsSeen) {
        for (int i = 0; i < count; ++i) {
            co_await NextPhysicsStep{};
            *stepsSeen = Engine::Current().Clock().stepsSimulated;
        }
    }
    Routine Until(const bool* flag) {
        // The condition reads through the pointer each time it is checked, so a change made
        // between frames is seen.
        co_await WaitUntil{[flag] { return *flag; }};
        steps.push_back("until@" + std::to_string(Time::FrameCount()));
    }
    Routine After(RoutineHandle other) {
        co_await WaitRoutine{other};
        steps.push_back("after@" + std::to_string(Time::FrameCount()));
    }
};

class RoutineTest : public EngineTest {
protected:
    Runner* runner = GameObject::Create("runner")->AddComponent<Runner>();
};

TEST_F(RoutineTest, FirstStepRunsInTheCallerAndEachWaitResumesNextFrame) {
    Frames(1);
    RoutineHandle h = runner->StartRoutine(runner->NextFrames(2));
    // The text up to the first wait has already run inside StartRoutine, before another frame:
    // hence begin@1 and not begin@2.
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin@1"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(2);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin@1", "frame@2", "frame@3"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, GameTimeWaitsStopAtTimeScaleZeroAndRealTimeWaitsGoOn) {
    Time::SetTimeScale(0);
    runner->StartRoutine(runner->Seconds(0.1f, 0));
    runner->StartRoutine(runner->Seconds(0, 0.1f));
    Frames(30);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"done@7"}));  // 0.1 s of real time after 7 frames
    Time::SetTimeScale(1);
    // The 30 frames at scale 0 added no game time, so the full 0.1 s is still to wait: 30 + 7
    // gives frame 37.
    Frames(7);
    EXPECT_EQ(runner->steps.size(), 2u);
    EXPECT_EQ(runner->steps[1], "done@37");
}

TEST_F(RoutineTest, PhysicsStepWaitsResumeAfterEachSimulatedStep) {
    std::uint64_t seen = 0;
    runner->StartRoutine(runner->Steps(3, &seen));
    Frames(2);  // 1/30 s: one step
    EXPECT_EQ(seen, 1u);
    Frames(4);  // 0.1 s in all: five steps
    // Five steps were simulated, but the routine ended after its third resume, so the value stays
    // at 3.
    EXPECT_EQ(seen, 3u);
}

TEST_F(RoutineTest, ConditionAndOtherRoutineWaits) {
    bool flag = false;
    runner->StartRoutine(runner->Until(&flag));
    RoutineHandle first = runner->StartRoutine(runner->NextFrames(3));
    runner->StartRoutine(runner->After(first));
    // The flag is set after frame 2, so frame 3 is the first to see it. The first routine also
    // ends in frame 3, and the one waiting for it resumes in that same frame.
    Frames(2);
    flag = true;
    Frames(2);
    EXPECT_NE(std::find(runner->steps.begin(), runner->steps.end(), "until@3"), runner->steps.end());
    EXPECT_NE(std::find(runner->steps.begin(), runner->steps.end(), "after@3"), runner->steps.end());
}

TEST_F(RoutineTest, RoutinesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
    RoutineHandle h = runner->StartRoutine(runner->NextFrames(100));
    Frames(1);
    runner->gameObject().SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    // Activating the object again does not revive a routine that deactivation ended.
    runner->gameObject().SetActive(true);
    Frames(3);
    EXPECT_EQ(runner->steps.size(), 2u);  // begin and one frame; nothing after deactivation

    RoutineHandle again = runner->StartRoutine(runner->NextFrames(100));
    // The runner goes with its object, so from here on only the handle and the engine are asked.
    DestroyImmediate(&runner->gameObject());
    EXPECT_FALSE(again.IsRunning());
    Frames(2);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StoppedByHandleAndRefusedOnInactiveObjects) {
    RoutineHandle h = runner->StartRoutine(runner->NextFrames(100));
    runner->StopRoutine(h);
    EXPECT_FALSE(h.IsRunning());
    runner->gameObject().SetActive(false);
    // A refused start still returns a handle, one that is not running.
    EXPECT_FALSE(runner->StartRoutine(runner->NextFrames(1)).IsRunning());
    EXPECT_TRUE(log.Contains("inactive"));
}

class SelfStopper : public Copyable<SelfStopper> {
public:
    Routine Run() {
        co_await NextFrame{};
        gameObject().SetActive(false);  // stops this very routine while it runs
        ++reachedAfterStop;
        co_await NextFrame{};
        ++reachedAfterStop;
    }
    int reachedAfterStop = 0;
};

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
    auto* s = GameObject::Create("s")->AddComponent<SelfStopper>();
    s->StartRoutine(s->Run());
    Frames(3);
    // The running body cannot be cut off midway: the first increment after deactivation happens,
    // and the wait after it never returns.
    EXPECT_EQ(s->reachedAfterStop, 1);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

}  // namespace
