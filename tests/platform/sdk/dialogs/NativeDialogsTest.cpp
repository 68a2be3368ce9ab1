/*
 * Tests native dialogs from Show, through a replaceable presenter, to the callback of the chosen
 * button. The presenter gets the request and a sink for the answer; the dialog system holds that
 * answer until a later frame and then runs the matching callback. Presenters here answer from
 * another thread, keep the sink for later, or take answers from a script. The busy indicator,
 * which uses no presenter, is tested last.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/dialogs/NativeDialogs.h"
#include "support/EngineTest.h"

namespace {

// Answers from another thread, like the desktop's message boxes do, and records what it was asked.
class ThreadedPresenter final : public DialogPresenter {
public:
    void Present(const DialogRequest& request, AnswerSink answer) override {
        requests.push_back(request);
        // Joining makes the timing repeatable: the answer is given on another thread, yet has been
        // delivered by the time Present returns. The button is copied into the thread's function,
        // so that thread does not read the member.
        std::thread([answer = std::move(answer), button = nextButton] { answer({button}); }).join();
    }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }

    int nextButton = DialogAnswer::DISMISSED;
    std::vector<DialogRequest> requests;
    std::vector<std::string> opened;
};

class NativeDialogsTest : public EngineTest {
protected:
    NativeDialogsTest() {
        auto owned = std::make_unique<ThreadedPresenter>();
        // The raw pointer is taken before ownership moves to the dialog system. It stays usable as
        // long as the system keeps this presenter.
        presenter = owned.get();
        engine.System<NativeDialogSystem>().SetPresenter(std::move(owned));
    }

    std::vector<std::string> pressed;
    ThreadedPresenter* presenter;
};

auto Records(std::vector<std::string>& into, std::string what) {
    // The list is held by reference and must outlive the callback; the text is copied.
    return [&into, what] { into.push_back(what); };
}

TEST_F(NativeDialogsTest, TheAnswerArrivesOnTheMainThreadInALaterFrame) {
    NativeDialog dialog("Title", "Message");
    dialog.AddButton("No", Records(pressed, "No"));
    dialog.AddButton("Yes", Records(pressed, "Yes"));
    dialog.SetDismissCallback(Records(pressed, "dismissed"));
    // Buttons are numbered from 0 in the order they were added, so 1 is "Yes".
    presenter->nextButton = 1;
    dialog.Show();
    EXPECT_TRUE(pressed.empty()) << "answered inside Show";
    // The answer has already been given, but the dialog counts as pending until a frame delivers
    // it.
    EXPECT_EQ(engine.System<NativeDialogSystem>().Pending(), 1);
    Frames(1);
    EXPECT_EQ(pressed, std::vector<std::string>{"Yes"});
    EXPECT_EQ(engine.System<NativeDialogSystem>().Pending(), 0);
}

TEST_F(NativeDialogsTest, DismissalCallsOnlyTheDismissCallback) {
    NativeDialog dialog("", "Message");
    dialog.AddButton("OK", Records(pressed, "OK"));
    dialog.SetDismissCallback(Records(pressed, "dismissed"));
    dialog.Show();
    Frames(2);
    EXPECT_EQ(pressed, std::vector<std::string>{"dismissed"});
}

TEST_F(NativeDialogsTest, AFourthButtonOrARepeatedCaptionIsDroppedWithAWarning) {
    NativeDialog dialog("", "");
    // The second "A" is dropped as a repeat and takes no place, so "C" becomes the third button
    // and "D" is one too many.
    for (const char* caption : {"A", "B", "A", "C", "D"})
        dialog.AddButton(caption, Records(pressed, caption));
    EXPECT_EQ(dialog.Request().buttons, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(log.Count("dropped"), 2u);
    // The index counts the buttons that were kept: 2 is "C", although "C" was the fourth caption
    // offered.
    presenter->nextButton = 2;
    dialog.Show();
    Frames(1);
    EXPECT_EQ(pressed, std::vector<std::string>{"C"});
}

TEST_F(NativeDialogsTest, TheRateDialogOpensTheStorePageBeforeCallingOnRate) {
    NativeRateDialog dialog("Rate Us!", "Please rate", "Yes", "No", "Later");
    dialog.SetStoreAddress("https://store.invalid/page");
    dialog.SetRateCallback([&] {
        // Runs inside the callback, so it proves that the page was opened before the callback and
        // not merely by the end of the frame.
        ASSERT_EQ(presenter->opened.size(), 1u);
        pressed.push_back("rate");
    });
    dialog.SetDeclineCallback(Records(pressed, "decline"));
    dialog.SetLaterCallback(Records(pressed, "later"));
    dialog.SetDismissCallback(Records(pressed, "dismissed"));
    // The buttons stand in the reverse of the constructor's order, which is why index 2 means rate
    // in the cases below.
    EXPECT_EQ(dialog.Request().buttons, (std::vector<std::string>{"Later", "No", "Yes"}));

    struct Case {
        int button;
        std::string called;
    };
    for (const Case& c : {Case{.button = 2, .called = "rate"}, Case{.button = 1, .called = "decline"},
                          Case{.button = 0, .called = "later"},
                          Case{.button = DialogAnswer::DISMISSED, .called = "dismissed"}}) {
        pressed.clear();
        presenter->nextButton = c.button;
        dialog.Show();
        Frames(1);
        EXPECT_EQ(pressed, std::vector<std::string>{c.called}) << "button " << c.button;
    }
    // One entry after four rounds: declining, postponing and dismissing open no page.
    EXPECT_EQ(presenter->opened, std::vector<std::string>{"https://store.invalid/page"});
}

TEST_F(NativeDialogsTest, AnAnswerForAGoneSystemGoesNowhere) {
    // Declared outside the block so that the sink survives the engine whose dialog it belongs to.
    DialogPresenter::AnswerSink late;
    class KeepingPresenter final : public DialogPresenter {
    public:
        explicit KeepingPresenter(AnswerSink& keep) : _keep(keep) {}
        // Gives no answer and moves the sink out to the test, which calls it when it chooses.
        void Present(const DialogRequest&, AnswerSink answer) override { _keep = std::move(answer); }
        void OpenUrl(const std::string&) override {}

    private:
        AnswerSink& _keep;
    };
    {
        Engine other;
        other.System<NativeDialogSystem>().SetPresenter(std::make_unique<KeepingPresenter>(late));
        NativeDialog dialog("", "");
        dialog.AddButton("OK", Records(pressed, "OK"));
        dialog.Show();
    }
    // The second engine and its dialog system are gone by now, so the sink must cope without them
    // and the button's callback must not run.
    late({0});
    EXPECT_TRUE(pressed.empty());
}

class ScriptedDialogsTest : public EngineTest {
protected:
    void Script(std::vector<std::string> answers) {
        engine.System<NativeDialogSystem>().SetPresenter(
            std::make_unique<ScriptedDialogPresenter>(std::move(answers)));
    }
    void Ask() {
        NativeDialog dialog("Question", "Do you like it?");
        dialog.AddButton("No", Records(pressed, "No"));
        dialog.AddButton("Yes", Records(pressed, "Yes"));
        dialog.SetDismissCallback(Records(pressed, "dismissed"));
        dialog.Show();
        Frames(1);
    }
    std::vector<std::string> pressed;
};

TEST_F(ScriptedDialogsTest, AnswersAreTakenInOrderThenDialogsAreDismissed) {
    // "yes" finds "Yes" whatever its letter case. "Maybe" matches no button, so it is logged and
    // the dialog dismissed; the fifth dialog finds the list used up and is dismissed too.
    Script({"yes", "No", "dismiss", "Maybe"});
    for (int i = 0; i < 5; ++i) Ask();
    EXPECT_EQ(pressed, (std::vector<std::string>{"Yes", "No", "dismissed", "dismissed", "dismissed"}));
    EXPECT_EQ(log.Count("Dialog \"Question\": \"Do you like it?\" buttons: [No] [Yes]"), 5u);
    EXPECT_TRUE(log.Contains("Dialog has no button \"Maybe\""));
}

TEST_F(ScriptedDialogsTest, HeadlessAddressesAreLogged) {
    Script({"Rate"});
    NativeRateDialog dialog("Rate Us!", "Please", "Rate", "No", "Later");
    dialog.SetStoreAddress("https://store.invalid/x");
    dialog.Show();
    Frames(1);
    // The scripted presenter writes the address to the log, which is where a run without a screen
    // can check it.
    EXPECT_TRUE(log.Contains("Opening https://store.invalid/x"));
}

using BusyIndicatorTest = EngineTest;

TEST_F(BusyIndicatorTest, ShowsOverEverythingAndHides) {
    EXPECT_FALSE(NativeBusyIndicator::IsShown());
    NativeBusyIndicator::Show();
    // Shown twice but hidden once below: calls to Show are not counted, so a single Hide is
    // enough.
    NativeBusyIndicator::Show();
    EXPECT_TRUE(NativeBusyIndicator::IsShown());
    GameObject* indicator = GameObject::Find(NativeBusyIndicator::OBJECT_NAME);
    ASSERT_NE(indicator, nullptr);
    // The angle is changed by frames, so a few must pass before the spinner, the second child, is
    // checked.
    Frames(3);
    Transform& spinner = *indicator->transform().GetChild(1);
    EXPECT_NE(spinner.LocalEulerAngles().z, 0.0f) << "the spinner turns";
    NativeBusyIndicator::Hide();
    EXPECT_FALSE(NativeBusyIndicator::IsShown());
    NativeBusyIndicator::Show();
    EXPECT_EQ(GameObject::Find(NativeBusyIndicator::OBJECT_NAME), indicator) << "one indicator, reused";
}

}  // namespace
