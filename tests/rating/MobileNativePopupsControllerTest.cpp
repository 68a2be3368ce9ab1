/*
 * Drives the native popup controller with a scripted presenter in place of the platform's dialogs
 * and checks which callback a given button index reaches. A test picks the next index, calls a
 * Show method and runs one frame: the presenter answers inside Present, but the callbacks are
 * looked at after that frame. The fixture shares the presenter and the list of called actions with
 * its tests; the list is emptied before an answer is scripted, while the record of shown dialogs
 * keeps growing through a test. The store address comes from operator settings that the fixture
 * installs and clears again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/OperatorSettings.h"
#include "platform/sdk/dialogs/NativeDialogs.h"
#include "rating/MobileNativePopupsController.h"
#include "support/EngineTest.h"

namespace {

// Answers every dialog with the next scripted button index and remembers what it was shown.
class IndexPresenter final : public DialogPresenter {
public:
    // The request is recorded and answered before Present returns, so a test may read `shown`
    // without running a frame first.
    void Present(const DialogRequest& request, AnswerSink answer) override {
        shown.push_back(request);
        answer({next});
    }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }

    // Starts as a dismissal, so dialogs shown without a call to Answer, such as the samples of
    // Test, press no button.
    int next = DialogAnswer::DISMISSED;
    std::vector<DialogRequest> shown;
    std::vector<std::string> opened;
};

class MobileNativePopupsControllerTest : public EngineTest {
protected:
    MobileNativePopupsControllerTest() {
        auto owned = std::make_unique<IndexPresenter>();
        // The raw pointer is taken before the move because `owned` is null afterwards. The dialog
        // system owns the presenter, so the pointer is good only while the system keeps it.
        presenter = owned.get();
        engine.System<NativeDialogSystem>().SetPresenter(std::move(owned));
        OperatorSettings settings;
        settings.storeWebAddress = "https://store.invalid";
        settings.appIdentifier = "com.example.sinkhole";
        OperatorSettings::SetCurrent(settings);
    }
    ~MobileNativePopupsControllerTest() override { OperatorSettings::SetCurrent({}); }

    // The next dialog is answered with `button`.
    void Answer(int button) {
        presenter->next = button;
        // Without this, a case would also see the callbacks of the case before it.
        called.clear();
    }
    NativeAction Records(std::string what) {
        // `what` is captured by value because the action runs after the caller's argument is gone.
        return [this, what] { called.push_back(what); };
    }
    std::vector<std::string> AfterAFrame() {
        Frames(1);
        return called;
    }

    MobileNativePopupsController& popups = *MobileNativePopupsController::instance();
    IndexPresenter* presenter;
    std::vector<std::string> called;
};

using Calls = std::vector<std::string>;

// An index past the last button counts as a dismissal. Button 1 is therefore "dismiss" for the
// message, which has one button, "second" for the two-button dialog and "b" for the custom one.
TEST_F(MobileNativePopupsControllerTest, EachButtonAndTheDismissalReachTheirOwnAction) {
    struct Case {
        int button;
        Calls message, dialog, custom;
    };
    const Case cases[] = {
        {.button = 0, .message = {"ok"}, .dialog = {"first"}, .custom = {"a"}},
        {.button = 1, .message = {"dismiss"}, .dialog = {"second"}, .custom = {"b"}},
        {.button = 2, .message = {"dismiss"}, .dialog = {"dismiss"}, .custom = {"c"}},
        {.button = DialogAnswer::DISMISSED,
         .message = {"dismiss"},
         .dialog = {"dismiss"},
         .custom = {"dismiss"}},
    };
    for (const Case& c : cases) {
        Answer(c.button);
        popups.ShowMessage("T", "M", "OK", Records("ok"), Records("dismiss"));
        EXPECT_EQ(AfterAFrame(), c.message) << "message, button " << c.button;
        Answer(c.button);
        popups.ShowDialog("T", "M", "No", "Yes", Records("first"), Records("second"), Records("dismiss"));
        EXPECT_EQ(AfterAFrame(), c.dialog) << "dialog, button " << c.button;
        Answer(c.button);
        popups.ShowCustom(
            "T", "M", {{"A", Records("a")}, {"B", Records("b")}, {"C", Records("c")}, {"D", Records("d")}},
            Records("dismiss"));
        EXPECT_EQ(AfterAFrame(), c.custom) << "custom, button " << c.button;
    }
    EXPECT_EQ(presenter->shown.back().buttons, (Calls{"A", "B", "C"})) << "the fourth action is dropped";
}

TEST_F(MobileNativePopupsControllerTest, EqualCaptionsGiveOneButtonAndEmptyActionsAreSkipped) {
    Answer(0);
    // The two captions merge into one button, and index 0 then runs the first action; the second
    // is left without a button.
    popups.ShowDialog("", "Sure?", "OK", "OK", Records("first"), Records("second"), {});
    EXPECT_EQ(presenter->shown.back().buttons, Calls{"OK"});
    EXPECT_EQ(AfterAFrame(), Calls{"first"});
    Answer(DialogAnswer::DISMISSED);
    // The dismissal meets an empty action, which has to be passed over rather than invoked.
    popups.ShowDialog("", "Sure?", "No", "Yes", {}, {}, {});
    EXPECT_EQ(AfterAFrame(), Calls{});
}

TEST_F(MobileNativePopupsControllerTest, TheRateButtonOpensTheAppsStorePageThenCallsOnRate) {
    EXPECT_EQ(MobileNativePopupsController::appLink(),
              "https://store.invalid/store/apps/details?id=com.example.sinkhole");
    {
        // The link is built from the settings in force at the call, so replacing them is enough
        // and the controller stays as it is.
        OperatorSettings withSlash = OperatorSettings::Current();
        withSlash.storeWebAddress = "https://store.invalid/";
        OperatorSettings::SetCurrent(withSlash);
        EXPECT_EQ(MobileNativePopupsController::appLink(),
                  "https://store.invalid/store/apps/details?id=com.example.sinkhole")
            << "no double slash";
        withSlash.storeWebAddress = "https://store.invalid";
        OperatorSettings::SetCurrent(withSlash);
    }
    struct Case {
        int button;  // as the platform lays them out: later, decline, rate
        Calls called;
        size_t pagesOpened;
    };
    // ShowRate takes its captions as rate, decline, later, but the buttons come out the other way
    // round: index 2 is "Yes" and runs "rate", index 0 is "Later". Only the rate button may open a
    // page.
    for (const Case& c : {Case{.button = 2, .called = {"rate"}, .pagesOpened = 1},
                          Case{.button = 1, .called = {"cancelled"}, .pagesOpened = 0},
                          Case{.button = 0, .called = {"later"}, .pagesOpened = 0},
                          Case{.button = DialogAnswer::DISMISSED, .called = {}, .pagesOpened = 0}}) {
        presenter->opened.clear();
        Answer(c.button);
        popups.ShowRate("Rate Us!", "Please", "Yes", "No", "Later", Records("rate"), Records("cancelled"),
                        Records("later"));
        EXPECT_EQ(AfterAFrame(), c.called) << "button " << c.button;
        EXPECT_EQ(presenter->opened.size(), c.pagesOpened) << "button " << c.button;
    }
    EXPECT_EQ(presenter->shown.back().buttons, (Calls{"Later", "No", "Yes"}));
    // A dismissal runs none of the three actions and leaves just this log line; one of the four
    // cases is a dismissal, hence one line.
    EXPECT_EQ(log.Count("rate us dialog dismissed!"), 1u);
}

TEST_F(MobileNativePopupsControllerTest, TestShowsEachSampleDialog) {
    for (int sample = 1; sample <= 4; ++sample) popups.Test(sample);
    popups.Test(5);
    // Sample 5 adds no dialog. This has to be an ASSERT, since the lines below index up to 3 and
    // would read past a shorter vector.
    ASSERT_EQ(presenter->shown.size(), 4u);
    EXPECT_EQ(presenter->shown[0].buttons.size(), 1u);
    EXPECT_EQ(presenter->shown[1].buttons.size(), 2u);
    EXPECT_EQ(presenter->shown[2].buttons.size(), 3u);
    EXPECT_EQ(presenter->shown[3].buttons, (Calls{"Later", "No", "Rate"}));
    EXPECT_TRUE(log.Contains("Test dialog 5 does not exist"));
}

}  // namespace
