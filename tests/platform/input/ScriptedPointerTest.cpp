/*
 * Tests a pointer that plays a script of presses, moves, waits and releases in place of a real
 * mouse. Steps queue up through chained calls and are played one frame at a time. PointerRecorder
 * reads Input in its Update, as game code would, and the tests compare its record frame by frame
 * with what the script should have produced.
 */
#include <vector>

#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedPointer.h"
#include "support/EngineTest.h"

namespace {

// The expected lists rely on this field order. A press frame has both down and held set, while a
// release frame has up set and held already clear.
struct Seen {
    bool down, held, up;
    Vector3 position;
    bool operator==(const Seen&) const = default;
};

// Reads the pointer from a frame call, where game code reads it.
class PointerRecorder : public Copyable<PointerRecorder> {
public:
    void Update() override {
        frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                          Input::MousePosition()});
    }
    std::vector<Seen> frames;
};

class ScriptedPointerTest : public EngineTest {
protected:
    ScriptedPointerTest() {
        recorder = GameObject::Create("recorder")->AddComponent<PointerRecorder>();
        // This frame runs before any script is installed, so it uses up no step, and clearing the
        // record makes index 0 the first scripted frame.
        Frames(1);  // the recorder's first frame call comes with its first-active call
        recorder->frames.clear();
    }
    PointerRecorder* recorder;
};

TEST_F(ScriptedPointerTest, PlaysPressMoveWaitAndReleaseOneFrameAtATime) {
    ScriptedPointer& pointer = ScriptedPointer::Install();
    pointer.Press({100, 200}).MoveTo({160, 260}, 3).Wait(2).Release().Wait(1).MoveTo({0, 0}, 0);
    // One for the press, three for the move, two and one for the waits, one for the release and
    // one for the move over no frames.
    Frames(9);
    std::vector<Seen> expected{
        {true, true, false, {100, 200, 0}},   // press
        {false, true, false, {120, 220, 0}},  // move, 1 of 3
        {false, true, false, {140, 240, 0}},
        {false, true, false, {160, 260, 0}},  // arrives in the last frame of the move
        {false, true, false, {160, 260, 0}},  // wait 2
        {false, true, false, {160, 260, 0}},
        {false, false, true, {160, 260, 0}},   // release
        {false, false, false, {160, 260, 0}},  // wait 1
        {false, false, false, {0, 0, 0}},      // a move over no frames takes one
    };
    EXPECT_EQ(recorder->frames, expected);
    EXPECT_TRUE(pointer.Finished());
}

TEST_F(ScriptedPointerTest, StaysAsItIsWhenTheScriptRunsOutAndTakesStepsAddedLater) {
    ScriptedPointer& pointer = ScriptedPointer::Install();
    pointer.Press({5, 6});
    Frames(3);
    pointer.Release();
    // The script ran out after the first frame, so the pointer was simply held for two more. The
    // release added late plays in the next frame.
    Frames(1);
    ASSERT_EQ(recorder->frames.size(), 4u);
    EXPECT_TRUE(recorder->frames[0].down);
    EXPECT_EQ(recorder->frames[2], (Seen{false, true, false, {5, 6, 0}}));
    EXPECT_EQ(recorder->frames[3], (Seen{false, false, true, {5, 6, 0}}));
}

TEST_F(ScriptedPointerTest, MovingWhileUpHoversWithoutPressing) {
    ScriptedPointer::Install().MoveTo({10, 10}, 2);
    Frames(2);
    EXPECT_EQ(recorder->frames.back(), (Seen{false, false, false, {10, 10, 0}}));
}

TEST_F(ScriptedPointerTest, AStepThatDoesNotFitThePointerIsLoggedAndChangesNoState) {
    // Steps that do not fit still take a frame each, so four steps fill four frames.
    ScriptedPointer::Install().Press({1, 1}).Press({2, 2}).Release().Release();
    Frames(4);
    ASSERT_EQ(recorder->frames.size(), 4u);
    // The second press does move the pointer to {2, 2}, but the button stays held without a new
    // down.
    EXPECT_EQ(recorder->frames[1], (Seen{false, true, false, {2, 2, 0}}));
    EXPECT_EQ(recorder->frames[2], (Seen{false, false, true, {2, 2, 0}}));
    EXPECT_EQ(recorder->frames[3], (Seen{false, false, false, {2, 2, 0}}));
    EXPECT_TRUE(log.Contains("Press while the pointer is held"));
    EXPECT_TRUE(log.Contains("Release while the pointer is up"));
}

TEST_F(ScriptedPointerTest, WithoutASourceNothingIsPressedAndOnlyButtonZeroExists) {
    Frames(1);
    EXPECT_EQ(recorder->frames.back(), (Seen{false, false, false, {0, 0, 0}}));
    ScriptedPointer::Install().Press({3, 4});
    Frames(1);
    // Read after the frame, outside any Update: the state of the last frame stays readable until
    // the next one.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(ScriptedPointerTest, ANewSourceReleasesThePointerWhereItWas) {
    ScriptedPointer::Install().Press({7, 8});
    Frames(1);
    ScriptedPointer::Install();
    // Replacing the source lifts the button at once, before any frame runs, so a press cannot stay
    // stuck from the old script. The position carries over.
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), (Vector3{7, 8, 0}));
}

}  // namespace
