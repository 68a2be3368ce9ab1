// Where each of the game's systems runs in a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/device/Http.h"
#include "platform/engine/Engine.h"
#include "platform/framework/DelayedCalls.h"
#include "platform/framework/Tweens.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/render/window/Window.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/sdk/dialogs/NativeDialogs.h"
#include "platform/sdk/social/SocialClient.h"
#include "platform/ui/Animator.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/gl/UiRenderer.h"

namespace {

// What a player sees depends on this order: the input is read before the interface answers it, the
// interface is drawn over the 3D scene, and the frame is shown once both are drawn. A system moved to
// another place fails here, whatever order the game's start-up makes them in; the engine's own test holds
// it to running the phases in their order.
TEST(FrameOrderTest, EverySystemRunsInItsPlaceInTheFrame) {
    Engine engine;
    struct Case {
        const char* system;
        FrameSlot slot;
        FramePhase phase;
        int order;
    };
    const Case cases[] = {
        {"window events", engine.System<WindowEvents>().Slot(), FramePhase::PlatformEvents, 0},
        {"native dialogs", engine.System<NativeDialogSystem>().Slot(), FramePhase::PlatformEvents, 1},
        {"HTTP answers", engine.System<HttpEvents>().Slot(), FramePhase::PlatformEvents, 2},
        {"pointer", engine.System<PointerInput>().Slot(), FramePhase::Input, 0},
        {"keys and pads", engine.System<ControlInput>().Slot(), FramePhase::Input, 1},
        {"interface events", engine.System<UiEventSystem>().Slot(), FramePhase::Input, 2},
        {"physics", engine.System<PhysicsWorld>().Slot(), FramePhase::FixedStep, 0},
        {"ad network", AdsSdk::Get().Slot(), FramePhase::LateUpdate, 0},
        {"animators", engine.System<AnimatorSystem>().Slot(), FramePhase::LateUpdate, 1},
        {"social client", engine.System<SocialClient>().Slot(), FramePhase::LateUpdate, 2},
        {"delayed calls", engine.System<DelayedCalls>().Slot(), FramePhase::LateUpdate, 3},
        {"tweens", engine.System<Tweens>().Slot(), FramePhase::LateUpdate, 4},
        {"3D scene", engine.System<Renderer3D>().Slot(), FramePhase::Scene3D, 0},
        {"interface", engine.System<UiRenderer>().Slot(), FramePhase::Interface, 0},
        {"window swap", engine.System<WindowPresent>().Slot(), FramePhase::Present, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToString(c.slot.phase), ToString(c.phase)) << c.system;
        EXPECT_EQ(c.slot.order, c.order) << c.system;
    }
}

}  // namespace
