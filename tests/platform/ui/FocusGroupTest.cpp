/*
 * Checks how keys move the focus between buttons and which FocusGroup answers when several are
 * shown. Scripted key presses are consumed frame by frame and go through the UiEventSystem to the
 * top group, which moves the focus, clicks the focused button or raises its own confirm or back
 * event. Those callbacks append to one list, so the tests can compare what was answered and in
 * which order.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "gtest/gtest.h"
#include "platform/input/ScriptedControls.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/UiEventSystem.h"
#include "support/EngineTest.h"

namespace {

using Key = ScriptedControls::Key;

// A panel on a canvas with a 2 x 2 grid of buttons:
//   TopLeft  TopRight
//   BottomLeft BottomRight
// and, above it on a canvas of a higher order, a dialog with one button, shown on demand.
class FocusGroupTest : public EngineTest {
protected:
    // Leaves the panel as the only visible group, with no first selection. The dialog is fully
    // wired before it is hidden, so a test only has to activate it.
    FocusGroupTest() {
        events = &engine.System<UiEventSystem>();
        controls = &ScriptedControls::Install();
        Canvas* canvas = MakeCanvas("base", 0);
        panel = MakeRect("Panel", canvas->transform(), {.sizeDelta = {800, 800}})
                    ->gameObject()
                    .AddComponent<FocusGroup>();
        topLeft = AddButton("TopLeft", {-200, 200});
        topRight = AddButton("TopRight", {200, 200});
        bottomLeft = AddButton("BottomLeft", {-200, -200});
        bottomRight = AddButton("BottomRight", {200, -200});
        // The panel's own confirm event answers when no button has the focus; otherwise the
        // focused button is clicked.
        panel->onConfirm.Bind([this] { said.push_back("confirm"); });
        panel->onBack.Bind([this] { said.push_back("back"); });

        Canvas* top = MakeCanvas("dialog", 10);
        dialog = MakeRect("Dialog", top->transform())->gameObject().AddComponent<FocusGroup>();
        ok = MakeRect("Ok", dialog->transform())->gameObject().AddComponent<Button>();
        ok->onClick.Bind([this] { said.push_back("Ok"); });
        // Closing the dialog adds nothing to the list, so a "back" found there can only come from
        // the panel.
        dialog->onBack.Bind([this] { dialog->gameObject().SetActive(false); });
        dialog->firstSelected = ok;
        dialog->gameObject().SetActive(false);
    }

    Button* AddButton(const std::string& name, Vector2 at) {
        auto* button =
            MakeRect(name, panel->transform(), {.anchoredPosition = at})->gameObject().AddComponent<Button>();
        // The name is captured by value because the parameter is gone by the time the button is
        // clicked.
        button->onClick.Bind([this, name] { said.push_back(name); });
        return button;
    }

    void Play(ScriptedControls& script) {
        while (!script.Finished()) Frames(1);
    }

    UiEventSystem* events;
    ScriptedControls* controls;
    FocusGroup* panel;
    Button *topLeft, *topRight, *bottomLeft, *bottomRight;
    FocusGroup* dialog;
    Button* ok;
    std::vector<std::string> said;
};

TEST_F(FocusGroupTest, NavigationWalksTheGridAndConfirmClicksTheFocusedButton) {
    EXPECT_EQ(events->FocusedButton(), nullptr) << "no first selection: nothing focused";
    // Nothing has the focus yet, so confirm goes to the panel, and the first direction only picks
    // TopLeft instead of moving on to TopRight.
    controls->Press(Key::Confirm).Press(Key::Right);
    Play(*controls);
    EXPECT_EQ(said, std::vector<std::string>{"confirm"});
    EXPECT_EQ(events->FocusedButton(), topLeft) << "the first step focuses the first button";

    struct Step {
        Key key;
        Button* focused;
    };
    // The focus does not wrap: Right on TopRight and Up on TopLeft leave it where it is. The walk
    // ends on TopLeft, where the held direction below starts.
    const std::vector<Step> steps{{Key::Right, topRight},  {Key::Right, topRight}, {Key::Down, bottomRight},
                                  {Key::Left, bottomLeft}, {Key::Up, topLeft},     {Key::Up, topLeft}};
    for (const Step& step : steps) {
        controls->Press(step.key);
        Frames(1);
        EXPECT_EQ(events->FocusedButton(), step.focused) << step.focused->gameObject().Name();
    }
    // A held direction navigates once, when it goes down.
    controls->Hold({1, 0}, 5).Press(Key::Confirm).Press(Key::Back);
    Play(*controls);
    // The first entry remains from the start of the test, since the list is never cleared. The
    // hold moved the focus to TopRight, which the confirm then clicked.
    EXPECT_EQ(said, (std::vector<std::string>{"confirm", "TopRight", "back"}));
}

TEST_F(FocusGroupTest, AButtonThatStopsTakingPressesIsSkippedAndGivesTheFocusBack) {
    panel->firstSelected = bottomRight;
    // Hiding and showing the panel makes it take up the first selection named just above.
    panel->gameObject().SetActive(false);
    panel->gameObject().SetActive(true);
    EXPECT_EQ(events->FocusedButton(), bottomRight) << "showing the group focuses its first selection";

    bottomLeft->SetInteractable(false);
    // From BottomRight the nearest button to the left is locked, which leaves TopLeft as the only
    // other button on that side.
    controls->Press(Key::Left);
    Frames(1);
    EXPECT_EQ(events->FocusedButton(), topLeft) << "the locked neighbour is passed over for the next one";

    panel->Focus(topLeft);
    topLeft->gameObject().SetActive(false);
    // No frame has run since the button was hidden, so asking for the focus must itself find the
    // replacement.
    EXPECT_EQ(events->FocusedButton(), bottomRight) << "a hidden focus falls back to the first selection";
    bottomRight->SetInteractable(false);
    panel->Focus(bottomRight);
    // BottomRight and BottomLeft are locked and TopLeft is hidden, so TopRight is the only button
    // left.
    EXPECT_EQ(events->FocusedButton(), topRight) << "then to the first button that takes presses";
}

TEST_F(FocusGroupTest, TheGroupDrawnOnTopAnswersAndBackClosesItBeforeTheOneBelow) {
    dialog->gameObject().SetActive(true);
    EXPECT_EQ(events->TopFocusGroup(), dialog);
    EXPECT_EQ(events->FocusedButton(), ok);
    // Down finds no second button in the dialog and leaves the focus on Ok, which confirm clicks.
    // The first back closes the dialog and the second reaches the panel.
    controls->Press(Key::Down).Press(Key::Confirm).Press(Key::Back).Press(Key::Back);
    Play(*controls);
    EXPECT_EQ(said, (std::vector<std::string>{"Ok", "back"})) << "the dialog's back closed it first";
    EXPECT_EQ(events->TopFocusGroup(), panel);
}

TEST_F(FocusGroupTest, AGroupAddedToAShownPanelFocusesTheFirstSelectionNamedAfterwards) {
    auto* late =
        MakeRect("Late", MakeCanvas("late", 20)->transform())->gameObject().AddComponent<FocusGroup>();
    Button* only = MakeRect("Only", late->transform())->gameObject().AddComponent<Button>();
    only->onClick.Bind([this] { said.push_back("Only"); });
    // The group was already active when it was added, so the first selection arrives after it was
    // shown and must still count, without a frame in between.
    late->firstSelected = only;
    EXPECT_EQ(events->FocusedButton(), only);
    controls->Press(Key::Confirm);
    Play(*controls);
    EXPECT_EQ(said, std::vector<std::string>{"Only"}) << "the first confirm clicks it";
}

TEST_F(FocusGroupTest, OnTheSameCanvasTheGroupShownLastIsOnTop) {
    // The new group is a sibling of the panel on the same canvas, so canvas order cannot decide
    // between them, only which was shown last.
    auto* second = MakeRect("Second", panel->transform().Parent()->gameObject().transform())
                       ->gameObject()
                       .AddComponent<FocusGroup>();
    EXPECT_EQ(events->TopFocusGroup(), second);
    // Showing the panel again puts it back on top without touching the other group.
    panel->gameObject().SetActive(false);
    panel->gameObject().SetActive(true);
    EXPECT_EQ(events->TopFocusGroup(), panel);
    panel->gameObject().SetActive(false);
    second->gameObject().SetActive(false);
    EXPECT_EQ(events->TopFocusGroup(), nullptr);
    // The dialog has been hidden since the constructor, so no group remains to take the key.
    controls->Press(Key::Confirm);
    Frames(1);
    EXPECT_TRUE(said.empty()) << "with no group, keys answer nothing";
}

}  // namespace
