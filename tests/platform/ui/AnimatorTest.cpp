/*
 * Drives an Animator frame by frame and checks which clip plays, the normalized times it samples
 * and the frame in which its end event arrives. Clips made by Recording write each sample into a
 * vector owned by the test, while an EventCatcher on the same object notes the frame number of
 * each event. Time moves only through Frames, at 60 frames a second, so durations turn into exact
 * frame counts.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Animator.h"
#include "support/EngineTest.h"

namespace {

// Counts the animation events that reach the animator's object, by frame.
class EventCatcher : public Copyable<EventCatcher> {
public:
    void Awake() override {
        RegisterMessage("AnimationCallback",
                        [this](std::string_view) { frames.push_back(Time::FrameCount()); });
    }
    // One entry per event, holding the frame number, so tests can check when an event came as well
    // as how many there were.
    std::vector<std::uint64_t> frames;
};

class AnimatorTest : public EngineTest {
protected:
    // Catcher and animator share one object because a clip's end event is a message sent by name
    // to the animator's own object.
    AnimatorTest() {
        GameObject* menu = GameObject::Create("menu");
        catcher = menu->AddComponent<EventCatcher>();
        animator = menu->AddComponent<Animator>();
    }

    // A clip that records its samples; 60 frames a second, so 0.5 s is 30 frames.
    AnimationClip Recording(std::string name, float duration, std::vector<float>& samples,
                            bool loop = false) {
        // The clip keeps a reference to the caller's vector, so the vector must live as long as
        // frames may still sample the clip.
        return {std::move(name), duration, loop, [&samples](Animator&, float t) { samples.push_back(t); },
                "AnimationCallback"};
    }

    EventCatcher* catcher;
    Animator* animator;
};

TEST_F(AnimatorTest, ATriggerPlaysItsClipFromZeroToOneAndRaisesTheEventAtTheEnd) {
    std::vector<float> samples;
    animator->AddTrigger("Hide", Recording("hide", 0.5f, samples));
    Frames(2);
    EXPECT_TRUE(samples.empty());
    animator->SetTrigger(Animator::StringToHash("Hide"));
    Frames(1);
    // The first frame after the trigger samples 0 and counts as the start, so 0.5 s ends 30 frames
    // later, not 29.
    std::uint64_t started = Time::FrameCount();
    ASSERT_EQ(samples, (std::vector<float>{0.0f}));
    EXPECT_EQ(animator->CurrentClip()->name, "hide");
    Frames(29);
    EXPECT_TRUE(catcher->frames.empty());
    EXPECT_LT(samples.back(), 1.0f);
    Frames(1);
    // One sample at 0 and one for each of the 30 frames after it.
    ASSERT_EQ(samples.size(), 31u);
    EXPECT_FLOAT_EQ(samples.back(), 1.0f);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_NEAR(samples[i], i / 30.0f, 1e-4f);
    EXPECT_EQ(catcher->frames, (std::vector<std::uint64_t>{started + 30}));
    Frames(10);  // stands at its last pose
    EXPECT_EQ(samples.size(), 31u);
    EXPECT_EQ(catcher->frames.size(), 1u);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, AClipOfNFramesEndsOnItsNthFrameThoughSummedDeltasFallShort) {
    // These durations are 15, 45, 60 and 150 frames. Adding up a rounded 1/60 can end just below
    // the duration, and the clip must still finish on that frame and not one later.
    for (float duration : {0.25f, 0.75f, 1.0f, 2.5f}) {
        SCOPED_TRACE(duration);
        std::vector<float> samples;
        animator->gameObject().SetActive(false);  // forgets the previous clip
        animator->gameObject().SetActive(true);
        // The duration is part of the name because a trigger name can be taken only once per
        // animator.
        animator->AddTrigger("Play" + std::to_string(duration), Recording("play", duration, samples));
        animator->SetTrigger("Play" + std::to_string(duration));
        Frames(1);
        // Drops the end event of the previous turn, which would otherwise be counted again here.
        catcher->frames.clear();
        // Adding a half before the cast rounds to the nearest frame: 0.75 s gives 45.5, cut to 45.
        int frames = static_cast<int>(duration * 60 + 0.5f);
        Frames(frames - 1);
        EXPECT_TRUE(catcher->frames.empty());
        Frames(1);
        EXPECT_EQ(catcher->frames.size(), 1u);
        EXPECT_EQ(samples.size(), static_cast<size_t>(frames) + 1);
    }
}

TEST_F(AnimatorTest, ATriggerSetInAFrameCallStartsInThatFrameWhateverTheComponentOrder) {
    struct Trigger : Copyable<Trigger> {
        void Update() override {
            // Runs in the last of the three frames below. The clip must be sampled and its event
            // raised in that same frame, so the animator has to advance clips after the Update
            // calls; otherwise the samples would still be empty at the end.
            if (Time::FrameCount() == 3) target->SetTrigger("Hide");
        }
        Animator* target = nullptr;
    };
    std::vector<float> samples;
    // Created after the animator, so its frame call comes later.
    GameObject::Create("trigger")->AddComponent<Trigger>()->target = animator;
    animator->AddTrigger("Hide", Recording("hide", 0, samples));
    Frames(3);
    EXPECT_EQ(samples, (std::vector<float>{1.0f}));  // no duration: the last pose at once
    EXPECT_EQ(catcher->frames, (std::vector<std::uint64_t>{3}));
}

TEST_F(AnimatorTest, ALoopingClipRaisesItsEventEveryTurnAndANewTriggerInterruptsIt) {
    std::vector<float> pulse, hide;
    animator->AddTrigger("Pulse", Recording("pulse", 0.25f, pulse, true));
    animator->AddTrigger("Hide", Recording("hide", 0.5f, hide));
    animator->SetTrigger("Pulse");
    Frames(46);  // 45 frames after the start: three turns of 15
    EXPECT_EQ(catcher->frames.size(), 3u);
    // A looping clip wraps at the end of a turn, so this frame samples 0 and not 1.
    EXPECT_NEAR(pulse.back(), 0.0f, 1e-4f);
    animator->SetTrigger("Hide");
    Frames(1);
    // Taken one frame after the trigger, when the new clip has replaced the pulse, so any further
    // pulse sample would show.
    size_t pulseSamples = pulse.size();
    // Only 20 of the 30 frames of hide, so its own end event cannot disturb the count below.
    Frames(20);
    EXPECT_EQ(pulse.size(), pulseSamples);
    EXPECT_EQ(catcher->frames.size(), 3u);  // the pulse was cut short without an event
    EXPECT_EQ(animator->CurrentClip()->name, "hide");
}

TEST_F(AnimatorTest, EnablingStartsOverFromTheDefaultClipAndForgetsTheRest) {
    std::vector<float> idle, hide;
    animator->SetDefaultClip(Recording("idle", 1.0f, idle, true));
    animator->AddTrigger("Hide", Recording("hide", 0.5f, hide));
    // The default clip starts without any trigger.
    Frames(1);
    EXPECT_EQ(idle, (std::vector<float>{0.0f}));
    animator->SetTrigger("Hide");
    Frames(10);
    EXPECT_EQ(animator->CurrentClip()->name, "hide");
    animator->gameObject().SetActive(false);
    animator->gameObject().SetActive(true);
    idle.clear();
    Frames(1);
    EXPECT_EQ(idle, (std::vector<float>{0.0f}));
    EXPECT_EQ(animator->CurrentClip()->name, "idle");
    // The interrupted clip got one sample in each of its 10 frames and none after the restart.
    EXPECT_EQ(hide.size(), 10u);
}

TEST_F(AnimatorTest, UnknownTriggersAndTriggersOnAnInactiveAnimatorAreLoggedAndIgnored) {
    std::vector<float> hide;
    animator->AddTrigger("Hide", Recording("hide", 0.5f, hide));
    // The second clip under the same name is reported, and the first registration stays the one
    // that counts for the name.
    animator->AddTrigger("Hide", Recording("again", 0.5f, hide));
    EXPECT_TRUE(log.Contains("the trigger 'Hide' is already taken"));
    animator->SetTrigger("Show");
    EXPECT_TRUE(log.Contains("there is no trigger 'Show'"));
    animator->SetEnabled(false);
    animator->SetTrigger(Animator::StringToHash("Hide"));
    // The trigger was set by hash, yet the message gives its name.
    EXPECT_TRUE(log.Contains("the trigger 'Hide' is ignored, the animator is not active"));
    animator->SetEnabled(true);
    // Enabling does not replay the ignored trigger, and with no default clip nothing plays at all.
    Frames(5);
    EXPECT_TRUE(hide.empty());
    EXPECT_EQ(animator->CurrentClip(), nullptr);
}

TEST_F(AnimatorTest, AnEndEventWithoutAReceiverIsLogged) {
    // The clip has no sample function and no duration, so it ends in its first frame. The catcher
    // listens only for AnimationCallback, which leaves this event without a receiver.
    animator->AddTrigger("Hide", {"hide", 0, false, {}, "OnMenuHiden"});
    animator->SetTrigger("Hide");
    Frames(1);
    EXPECT_TRUE(log.Contains("OnMenuHiden"));
}

TEST(AnimatorHashTest, IsStableAndTellsNamesApart) {
    // The second string is put together at run time, so the hash must depend on the characters and
    // not on the address.
    EXPECT_EQ(Animator::StringToHash("Hide"), Animator::StringToHash(std::string("Hi") + "de"));
    EXPECT_NE(Animator::StringToHash("Hide"), Animator::StringToHash("hide"));
    EXPECT_NE(Animator::StringToHash("Hide"), Animator::StringToHash("Show"));
}

}  // namespace
