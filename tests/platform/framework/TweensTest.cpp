/*
 * Tests tweens that move a transform's scale to an end value over game time. A test starts one
 * with ScaleTo, runs frames of 1/60 s and checks the scale, the handle and the number of
 * completion calls. A tween ends by arriving, by Kill or by the loss of its target, and only
 * arrival calls back.
 */
#include "platform/framework/Tweens.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineTest.h"

namespace {

class TweensTest : public EngineTest {
protected:
    GameObject* target = GameObject::Create("gates");
    // Bound to the object created in the line before, so the order of these two members matters.
    Transform& transform = target->transform();
    int completions = 0;
};

TEST_F(TweensTest, EasingsKeepTheirEndsAndShape) {
    struct Case {
        Ease ease;
        float half;
    };
    for (const Case& c : {Case{Ease::Linear, 0.5f}, Case{Ease::InCubic, 0.125f}, Case{Ease::OutCubic, 0.875f},
                          Case{Ease::InOutCubic, 0.5f}}) {
        SCOPED_TRACE(ToString(c.ease));
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        // At half time InCubic gives 0.5^3 = 0.125, and OutCubic mirrors it with 1 - 0.125 =
        // 0.875.
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 0.5f), c.half);
        float previous = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            const float value = Evaluate(c.ease, i / 100.0f);
            // No easing may step back on its way from 0 to 1.
            EXPECT_GE(value, previous);
            previous = value;
        }
        // Progress past the end is clamped, so a last frame that overshoots the duration does no
        // harm.
        EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
    }
}

TEST_F(TweensTest, ReachesExactlyItsEndValueAndCallsBackOnce) {
    const Vector3 to{1.0f, 0.0f, 1.0f};
    TweenHandle tween = Tweens::ScaleTo(transform, to, 0.4f, Ease::OutCubic, [&] {
        ++completions;
        // The end value must already be in place when the callback runs.
        EXPECT_EQ(transform.LocalScale(), (Vector3{1.0f, 0.0f, 1.0f}));
    });
    EXPECT_EQ(transform.LocalScale(), Vector3::One());
    EXPECT_TRUE(Tweens::IsPlaying(tween));

    Frames(6);  // a quarter of the time: OutCubic has covered 1 - 0.75^3 of the way
    // y goes from 1 to 0, so what is left is 0.75^3 = 0.421875.
    EXPECT_NEAR(transform.LocalScale().y, 0.421875f, 1e-3f);
    EXPECT_EQ(completions, 0);

    Frames(30);
    // Compared without tolerance: the last frame must set the end value itself, not a rounded
    // interpolation.
    EXPECT_EQ(transform.LocalScale(), to);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Tweens::IsPlaying(tween));
    Frames(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweensTest, HoldsWhileTheTimeScaleIsZero) {
    Tweens::ScaleTo(transform, Vector3::Zero(), 0.2f, Ease::Linear, [&] { ++completions; });
    Frames(3);
    const Vector3 held = transform.LocalScale();
    Time::SetTimeScale(0.0f);
    Frames(60);
    EXPECT_EQ(transform.LocalScale(), held);
    EXPECT_EQ(completions, 0);
    Time::SetTimeScale(1.0f);
    // Three of the 12 frames were done before the hold, so 20 are more than enough for the rest.
    Frames(20);
    EXPECT_EQ(transform.LocalScale(), Vector3::Zero());
    EXPECT_EQ(completions, 1);
}

TEST_F(TweensTest, KillStopsWhereItIsWithoutCallingBack) {
    TweenHandle tween =
        Tweens::ScaleTo(transform, Vector3::Zero(), 0.5f, Ease::Linear, [&] { ++completions; });
    // A third of the 30 frames, so the scale is well short of its end when the tween is killed.
    Frames(10);
    EXPECT_TRUE(Tweens::Kill(tween));
    EXPECT_FALSE(Tweens::Kill(tween));
    const Vector3 stopped = transform.LocalScale();
    // Long enough for the tween to have finished had it gone on.
    Frames(60);
    EXPECT_EQ(transform.LocalScale(), stopped);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweensTest, ATargetDestroyedMidTweenEndsItQuietly) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        GameObject* doomed = GameObject::Create("doomed");
        TweenHandle tween = Tweens::ScaleTo(doomed->transform(), Vector3::Zero(), 0.5f, Ease::OutCubic,
                                            [&] { ++completions; });
        Frames(5);
        // Both ways of destroying are tried, since one takes the target away at once and the other
        // leaves it to the engine. Afterwards only the tween's handle is used.
        immediate ? DestroyImmediate(doomed) : Destroy(doomed);
        Frames(60);
        EXPECT_FALSE(Tweens::IsPlaying(tween));
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(TweensTest, ACompletionMayStartTheNextTween) {
    Tweens::ScaleTo(transform, Vector3::Zero(), 0.1f, Ease::Linear, [&] {
        // Starts a tween on the same transform while the first is still finishing, so stepping the
        // tweens must allow new ones to be added. Each takes about 6 frames, and 20 cover both.
        Tweens::ScaleTo(transform, Vector3{2.0f, 2.0f, 2.0f}, 0.1f, Ease::Linear, [&] { ++completions; });
    });
    Frames(20);
    EXPECT_EQ(transform.LocalScale(), (Vector3{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(completions, 1);
}

}  // namespace
