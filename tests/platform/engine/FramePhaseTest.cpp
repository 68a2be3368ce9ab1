/*
 * Checks that the engine runs its systems by phase, then by order number within the phase, and not
 * by when they were made. Small systems append their slot to a shared list as they run, and each
 * test compares that list after stepping the engine. A system can also carry a callback that makes
 * another system in the middle of a phase.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineTest.h"

namespace {

std::vector<std::string> g_runs;

// A system in slot {P, O} that notes its runs; `Then` makes another system while it runs.
template <FramePhase P, int O>
class Noting : public EngineSystem {
public:
    FrameSlot Slot() const override { return {P, O}; }
    void Run() override {
        g_runs.push_back(std::string(ToString(P)) + " " + std::to_string(O));
        if (then) then();
    }
    // Called after this system's own run is noted, so whatever it sets off comes later in the
    // list.
    std::function<void()> then;
};

using Events = Noting<FramePhase::PlatformEvents, 0>;
using Pointer = Noting<FramePhase::Input, 0>;
using Interface = Noting<FramePhase::Input, 2>;
using Physics = Noting<FramePhase::FixedStep, 0>;
using Delayed = Noting<FramePhase::LateUpdate, 3>;
using Tweening = Noting<FramePhase::LateUpdate, 4>;
using Scene = Noting<FramePhase::Scene3D, 0>;
using Canvases = Noting<FramePhase::Interface, 0>;
using Swap = Noting<FramePhase::Present, 0>;
// A type of its own in the slot Swap already has. Another alias of the same Noting would be the
// same type and could not stand for a second system.
class SecondSwap final : public Noting<FramePhase::Present, 0> {};

class FramePhaseTest : public EngineTest {
protected:
    // The list is a global and outlives each test, so it must start empty here.
    void SetUp() override { g_runs.clear(); }
};

}  // namespace

TEST_F(FramePhaseTest, SystemsRunByPhaseAndOrderWhateverTheOrderTheyWereMadeIn) {
    engine.System<Swap>();
    engine.System<Canvases>();
    engine.System<Scene>();
    engine.System<Tweening>();
    engine.System<Delayed>();
    engine.System<Physics>();
    engine.System<Interface>();
    engine.System<Pointer>();
    engine.System<Events>();
    engine.Step();  // one virtual frame of 1/60 s holds no whole fixed step of 0.02 s
    // The second frame brings the time to 2/60 s, about 0.033 s, which holds one fixed step of
    // 0.02 s and leaves about 0.013 s.
    engine.Step();
    const std::vector<std::string> frame = {"PlatformEvents 0", "Input 0", "Input 2", "LateUpdate 3",
                                            "LateUpdate 4", "Scene3D 0", "Interface 0", "Present 0"};
    std::vector<std::string> twoFrames = frame;
    // The first three entries are the event and input runs; the fixed step belongs between them
    // and LateUpdate.
    twoFrames.insert(twoFrames.end(), frame.begin(), frame.begin() + 3);
    twoFrames.push_back("FixedStep 0");
    twoFrames.insert(twoFrames.end(), frame.begin() + 3, frame.end());
    EXPECT_EQ(g_runs, twoFrames);
}

TEST_F(FramePhaseTest, TwoSystemsOfOneSlotAreRefused) {
    engine.System<Swap>();
    EXPECT_THROW(engine.System<SecondSwap>(), std::logic_error);
}

TEST_F(FramePhaseTest, ASystemMadeWhileItsPhaseRunsJoinsItOnceInItsPlace) {
    // Made by a later system of the phase: waits for the next frame. Made by an earlier one: runs at once.
    engine.System<Tweening>().then = [this] { engine.System<Delayed>(); };
    engine.Step();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"LateUpdate 4"}));
    g_runs.clear();
    // The callback asks for Delayed again in this frame. The single "LateUpdate 3" shows that the
    // second request neither adds another system nor is refused as a clash of slots.
    engine.Step();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"LateUpdate 3", "LateUpdate 4"}));

    g_runs.clear();
    engine.System<Pointer>().then = [this] { engine.System<Interface>(); };
    engine.Step();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"Input 0", "Input 2", "LateUpdate 3", "LateUpdate 4"}));
}
