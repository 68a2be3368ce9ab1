// Dialogs drawn in the game's window: above the game, answered by the keyboard, the pad and the pointer,
// one at a time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedControls.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/dialogs/WindowDialogs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"
#include "support/EngineTest.h"

namespace {

using Key = ScriptedControls::Key;

// Input comes from scripted keys and a scripted pointer, and each answer's button index is
// collected in order, so one list shows both what was answered and when.
class WindowDialogsTest : public EngineTest {
protected:
    WindowDialogsTest() {
        keys = &ScriptedControls::Install();
        pointer = &ScriptedPointer::Install();
        // A game screen with a focus group of its own, which the dialog must stand above.
        GameObject* screen = GameObject::Create("GameScreen");
        screen->AddComponent<Canvas>()->SetSortingOrder(10);
        screen->AddComponent<FocusGroup>();
    }
    void Ask() {
        // The callback writes into this fixture, and dismissal arrives through the same callback
        // as a button, with DISMISSED in place of an index.
        dialogs.Present(RATE, [this](DialogAnswer a) { answers.push_back(a.button); });
        Frames(1);
    }
    void Play() {
        while (!keys->Finished()) Frames(1);
    }
    // Finds a button by its object name, "Button0" being the first label. Null means no such
    // button is on screen, which the tests use to see that a dialog has gone.
    Button* ShownButton(int index) const {
        for (Button* button : engine.FindObjectsOfType<Button>())
            if (button->Name() == "Button" + std::to_string(index)) return button;
        return nullptr;
    }

    // Indices follow this order: Later is 0, No is 1, and Yes is 2, the one Return presses.
    const DialogRequest RATE{"Rate Us!", "Please rate us", {"Later", "No", "Yes"}};
    WindowDialogs dialogs;
    ScriptedControls* keys = nullptr;
    ScriptedPointer* pointer = nullptr;
    std::vector<int> answers;
};

TEST_F(WindowDialogsTest, ReturnPressesTheAffirmativeButtonAndEscDismisses) {
    Ask();
    FocusGroup* top = engine.System<UiEventSystem>().TopFocusGroup();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->gameObject().Name(), "NativeDialog") << "the dialog is above the game's screens";
    keys->Press(Key::Confirm);
    Play();
    Ask();
    keys->Press(Key::Back);
    Play();
    EXPECT_EQ(answers, (std::vector<int>{2, DialogAnswer::DISMISSED}));
    Frames(1);
    EXPECT_EQ(ShownButton(0), nullptr) << "an answered dialog is gone";
}

TEST_F(WindowDialogsTest, APressOnAButtonAnswersItAndTheNextDialogWaitsForTheFirst) {
    Ask();
    Ask();
    // One request has three labels; six buttons would mean both dialogs were showing.
    ASSERT_EQ(engine.FindObjectsOfType<Button>().size(), 3u) << "one dialog on screen";
    pointer->Press(ShownButton(1)->gameObject().GetComponent<RectTransform>()->ScreenRect().Center()).Release();
    Frames(3);
    EXPECT_EQ(answers, (std::vector<int>{1}));
    ASSERT_NE(ShownButton(0), nullptr) << "the second shows once the first is answered";
    // Focus starts on button 2, so two steps left lead over 1 to 0.
    keys->Press(Key::Left).Press(Key::Left).Press(Key::Confirm);
    Play();
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));
}

}  // namespace
