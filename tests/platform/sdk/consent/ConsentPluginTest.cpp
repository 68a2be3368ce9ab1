/*
 * Follows a consent request from the plugin call to the answers that reach a named scene object.
 * The answers arrive there as two text messages, ads before analytics, each "true" or "false".
 * Without a usable earlier answer a dialog opens and the answers wait for its confirm button; with
 * answers set for the run or held in the store, they arrive during the request itself. The dialog
 * tests therefore run a frame after asking before they look for it. The lookup of the plugin class
 * and the parser of the stored text are checked at the end without an engine.
 */
#include "platform/sdk/consent/ConsentPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/input/ScriptedControls.h"
#include "platform/sdk/consent/ConsentDialog.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/UiEventSystem.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/UiTaps.h"

namespace {

// A scene object that takes the plugin's two answers, as the consent manager does.
class Receiver : public Copyable<Receiver> {
public:
    void Awake() override {
        // The handler keeps a view of the message name, so the plugin's constants must outlive the
        // receiver. What it records is copied into strings and does not depend on the sender's
        // buffer.
        for (std::string_view message : {ConsentPlugin::ADS_MESSAGE, ConsentPlugin::ANALYTICS_MESSAGE})
            RegisterMessage(std::string(message),
                            [this, message](std::string_view v) { got.emplace_back(message, v); });
    }
    // Pairs of message name and value in order of arrival, so comparing the whole list checks the
    // order and the absence of extra messages too.
    std::vector<std::pair<std::string, std::string>> got;
};

using Answers = std::vector<std::pair<std::string, std::string>>;
const Answers ADS_ONLY{{"submitUserConsentAds", "true"}, {"submitUserConsentAnalytics", "false"}};

class ConsentPluginTest : public EngineTest {
protected:
    // The object's name must equal the one Ask() passes, because the request names its receiver
    // only by that text.
    ConsentPluginTest() {
        receiver = GameObject::Create("GDPRConsent_7")->AddComponent<Receiver>();
        pointer = &ScriptedPointer::Install();
    }
    // Run answers are static and outlive a test; left set, they would answer the requests of later
    // tests before any dialog opened.
    ~ConsentPluginTest() override { ConsentPlugin::SetRunAnswers(std::nullopt); }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void Ask() {
        const ConsentPluginClass* plugin = ConsentPlugin::FindClass(ConsentPlugin::CLASS_NAME);
        ASSERT_NE(plugin, nullptr);
        plugin->GetUserConsent(&engine, "pub-0000000000000001", "GDPRConsent_7");
    }
    ConsentDialog* Dialog() const { return engine.FindObjectOfType<ConsentDialog>(); }

    InMemorySettings settings;
    Receiver* receiver = nullptr;
    ScriptedPointer* pointer = nullptr;
};

TEST_F(ConsentPluginTest, TheDialogAsksWithBothChoicesOffAndAnswersWhatWasChosen) {
    Ask();
    Frames(1);
    ConsentDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Choices(), (ConsentAnswers{false, false}));
    EXPECT_TRUE(receiver->got.empty());

    // Ads is tapped once and ends on; analytics is tapped twice and ends off, which gives {true,
    // false}.
    TapElement(engine, *pointer, dialog->adsChoice);
    TapElement(engine, *pointer, dialog->analyticsChoice);
    TapElement(engine, *pointer, dialog->analyticsChoice);  // changed their mind
    EXPECT_TRUE(receiver->got.empty()) << "nothing is answered before the confirm button";
    TapElement(engine, *pointer, dialog->confirmButton);

    EXPECT_EQ(receiver->got, ADS_ONLY);
    EXPECT_EQ(Dialog(), nullptr);
    // The same text is put into the store by LaterRunsAreAnsweredAtOnceFromTheStore, so a change
    // of format has to be made in both tests.
    EXPECT_EQ(Prefs::GetString(ConsentPlugin::STORE_KEY), "ads=true,analytics=false");
}

// The keyboard alone answers it: Tab from the confirm button comes round to the ads choice.
TEST_F(ConsentPluginTest, TabAndShiftTabStepThroughTheChoicesAndConfirmAnswers) {
    using Key = ScriptedControls::Key;
    Ask();
    Frames(1);
    ScriptedControls& keys = ScriptedControls::Install();
    // Focus starts on confirm. Tab wraps to ads, Confirm switches it on, Tab goes to analytics,
    // the first BackTab returns to ads and the second wraps back to confirm.
    keys.Press(Key::Tab).Press(Key::Confirm).Press(Key::Tab).Press(Key::BackTab).Press(Key::BackTab);
    while (!keys.Finished()) Frames(1);
    ConsentDialog* dialog = Dialog();
    // Confirm on a choice only toggles it, so the dialog must still be open here.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Choices(), (ConsentAnswers{true, false}));
    EXPECT_EQ(Engine::Current().System<UiEventSystem>().FocusedButton(), dialog->confirmButton);
    keys.Press(Key::Confirm);
    Frames(2);
    EXPECT_EQ(receiver->got, ADS_ONLY);
}

TEST_F(ConsentPluginTest, ConfirmingWithoutChoosingRefusesBoth) {
    Ask();
    Frames(1);
    TapElement(engine, *pointer, Dialog()->confirmButton);
    EXPECT_EQ(receiver->got,
              (Answers{{"submitUserConsentAds", "false"}, {"submitUserConsentAnalytics", "false"}}));
}

TEST_F(ConsentPluginTest, LaterRunsAreAnsweredAtOnceFromTheStore) {
    Prefs::SetString(ConsentPlugin::STORE_KEY, "ads=true,analytics=false");
    Ask();
    // Checked before any frame has run: a stored answer is delivered within the request, not on a
    // later update.
    EXPECT_EQ(receiver->got, ADS_ONLY);
    Frames(1);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(ConsentPluginTest, RunAnswersComeFirstAndAreRemembered) {
    // The stored pair differs from the run's pair, so receiving ADS_ONLY shows which one won, and
    // reading {true, false} back shows that the store was overwritten.
    Prefs::SetString(ConsentPlugin::STORE_KEY, "ads=false,analytics=false");
    ConsentPlugin::SetRunAnswers(ConsentAnswers{true, false});
    Ask();
    EXPECT_EQ(receiver->got, ADS_ONLY);
    EXPECT_EQ(ConsentPlugin::StoredAnswers(), (ConsentAnswers{true, false}));
}

TEST_F(ConsentPluginTest, AnUnreadableStoredValueIsAskedAgain) {
    // Two ways to be unreadable: an entry of the wrong kind, and a text that does not parse. The
    // second pass also replaces the valid answer that the first pass stored by confirming.
    for (bool wrongKind : {true, false}) {
        if (wrongKind)
            Prefs::SetInt(ConsentPlugin::STORE_KEY, 1);
        else
            Prefs::SetString(ConsentPlugin::STORE_KEY, "ads=yes");
        Ask();
        Frames(1);
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_TRUE(receiver->got.empty());
        TapElement(engine, *pointer, Dialog()->confirmButton);
        EXPECT_EQ(ConsentPlugin::StoredAnswers(), (ConsentAnswers{false, false}));
        // Without this the second pass would find the first pass's answers and fail its check that
        // nothing was sent early.
        receiver->got.clear();
    }
    EXPECT_TRUE(log.Contains("are unreadable; asking again"));
}

TEST_F(ConsentPluginTest, ASecondRequestWhileAskingAnswersOnlyTheLaterReceiver) {
    auto* other = GameObject::Create("GDPRConsent_8")->AddComponent<Receiver>();
    Ask();
    Frames(1);
    ConsentPlugin::FindClass(ConsentPlugin::CLASS_NAME)->GetUserConsent(&engine, "pub-1", "GDPRConsent_8");
    Frames(1);
    // The second request must not stack another dialog on the first; a single confirm then settles
    // the matter.
    ASSERT_EQ(engine.FindObjectsOfType<ConsentDialog>().size(), 1u);
    TapElement(engine, *pointer, Dialog()->confirmButton);
    // The earlier receiver gets no message at all, not even a refusal, so a caller cannot count on
    // an answer to each request.
    EXPECT_TRUE(receiver->got.empty());
    EXPECT_EQ(other->got.size(), 2u);
}

TEST_F(ConsentPluginTest, WithoutAnActivityNothingIsAsked) {
    ConsentPlugin::FindClass(ConsentPlugin::CLASS_NAME)->GetUserConsent(nullptr, "pub-1", "GDPRConsent_7");
    Frames(1);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(log.Contains("GetUserConsent without an activity"));
}

TEST(ConsentPluginClassTest, OnlyItsOwnNameFindsTheClass) {
    EXPECT_NE(ConsentPlugin::FindClass("com.sinkhole.consent.ConsentPlugin"), nullptr);
    // Differs from the real name only in the case of one letter, so the lookup has to be exact.
    EXPECT_EQ(ConsentPlugin::FindClass("com.sinkhole.consent.consentplugin"), nullptr);
    EXPECT_EQ(ConsentPlugin::FindClass(""), nullptr);
}

TEST(ConsentAnswersTest, ParsesBothNamesInAnyOrderAndCase) {
    struct Case {
        const char* text;
        std::optional<ConsentAnswers> expected;
    };
    // Both names must appear exactly once, in lower case and in either order, while the values
    // true and false may have any case. A trailing comma, an unknown name or a repeated one spoils
    // the whole text: there is no partial result.
    const Case cases[] = {
        {"ads=true,analytics=false", ConsentAnswers{true, false}},
        {"analytics=TRUE,ads=False", ConsentAnswers{false, true}},
        {"ads=tRuE,analytics=true", ConsentAnswers{true, true}},
        {"", std::nullopt},
        {"ads=true", std::nullopt},
        {"ads=true,analytics=false,", std::nullopt},
        {"ads=true,ads=false", std::nullopt},
        {"ads=1,analytics=0", std::nullopt},
        {"ads=yes,analytics=no", std::nullopt},
        {"Ads=true,analytics=false", std::nullopt},
        {"ads=true,analytics=false,extra=true", std::nullopt},
        {"ads true,analytics false", std::nullopt},
        {"ads=,analytics=false", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseConsentAnswers(c.text), c.expected) << c.text;
    // What ToString writes must parse back to the same pair, or stored answers would be asked for
    // again on the next run.
    EXPECT_EQ(ParseConsentAnswers(ToString({true, false})), (ConsentAnswers{true, false}));
}

}  // namespace
