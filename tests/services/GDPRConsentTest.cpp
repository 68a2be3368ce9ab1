/*
 * Checks how consent answers are read, announced to listeners and passed on to the engine
 * analytics switches. Some tests submit the answer texts on the component directly; others run
 * frames until it asks the plugin by itself, after a short delay and a connection check, and take
 * the answers from the stored text or from SetRunAnswers. The component allows one instance, which
 * survives scene loads, so a test that needs a new one destroys the old one at once. The offline
 * flag, operator settings and scripted answers are static and are put back when the fixture goes.
 */
#include "services/GDPRConsent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Time.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/Prefs.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"

namespace {

class GDPRConsentTest : public EngineTest {
protected:
    GDPRConsentTest() {
        OperatorSettings s;
        // The fallback for a blank identifier. Make passes a different one by default, so a test
        // can tell which of the two was used.
        s.consentPublisherId = "pub-1234567890123456";
        OperatorSettings::SetCurrent(s);
    }
    ~GDPRConsentTest() override {
        // A test that leaves early through GTEST_SKIP still gets here, so the offline flag and the
        // scripted answers do not reach the next test.
        Device::SetOffline(false);
        OperatorSettings::SetCurrent({});
        ConsentPlugin::SetRunAnswers(std::nullopt);
    }

    // Built inactive so that the authored fields are set before it is created, as a scene would.
    GDPRConsent* Make(std::string publisherId = "pub-0000000000000042") {
        GameObject* object = GameObject::Create("GDPRConsent");
        object->SetActive(false);
        auto* consent = object->AddComponent<GDPRConsent>();
        consent->settings = {.publisherID = std::move(publisherId)};
        object->SetActive(true);
        return consent;
    }

    InMemorySettings settings;
};

TEST_F(GDPRConsentTest, TrueInAnyLetterCaseAllowsAndEveryOtherTextRefuses) {
    GDPRConsent* consent = Make();
    std::vector<std::string> raised;
    consent->onAdsConsent.Bind([&](bool v) { raised.push_back(std::string("editor ") + (v ? "1" : "0")); });
    // Listeners bound as in the editor are expected before those added by code, which is why the
    // expected list below has "editor" first.
    consent->OnAdsConsent += [&](bool v) { raised.push_back(std::string("code ") + (v ? "1" : "0")); };
    struct Case {
        const char* text;
        bool allowed;
    };
    // The whole text has to be "true" apart from letter case. Nothing is trimmed, so a leading
    // space, a trailing dot or an extra letter refuses.
    const Case cases[] = {{"true", true},   {"TRUE", true},   {"True", true},  {"tRuE", true},
                          {"false", false}, {"yes", false},   {"1", false},    {"", false},
                          {" true", false}, {"true.", false}, {"truee", false}};
    for (const Case& c : cases) {
        raised.clear();
        consent->submitUserConsentAds(c.text);
        consent->submitUserConsentAnalytics(c.text);
        // A refusal is an answer as well: the flag for "has answered" is set whichever way the
        // text was read.
        EXPECT_TRUE(consent->_isConsentAdsSet());
        EXPECT_EQ(consent->_isConsentAds(), c.allowed) << '"' << c.text << '"';
        EXPECT_EQ(consent->_isConsentAnalytics(), c.allowed) << '"' << c.text << '"';
        const std::string v = c.allowed ? "1" : "0";
        EXPECT_EQ(raised, (std::vector<std::string>{"editor " + v, "code " + v}));
    }
}

TEST_F(GDPRConsentTest, TheAnswersAreIndependentAndALaterOneReplacesTheEarlier) {
    GDPRConsent* consent = Make();
    consent->submitUserConsentAnalytics("true");
    EXPECT_FALSE(consent->_isConsentAdsSet());
    EXPECT_TRUE(consent->_isConsentAnalyticsSet());
    // Any text other than "true" withdraws the earlier consent, and the ads question still counts
    // as unanswered.
    consent->submitUserConsentAnalytics("no");
    EXPECT_FALSE(consent->_isConsentAnalytics());
    EXPECT_FALSE(consent->_isConsentAdsSet());
}

TEST_F(GDPRConsentTest, ADuplicateRemovesItselfAndTheFirstKeepsItsListeners) {
    GDPRConsent* first = Make();
    int heard = 0;
    first->OnAnalyticsConsent += [&](bool) { ++heard; };
    // The name carries the instance number, so each object has a name of its own. It is the
    // address for answers, used by SendMessageToObject below.
    const std::string name = first->gameObject().Name();
    EXPECT_EQ(name, "GDPRConsent_" + std::to_string(first->gameObject().GetInstanceID()));
    EXPECT_TRUE(first->gameObject().SurvivesSceneLoad());

    // The first instance survives the load and meets a second one built by the new scene. The
    // frames give the duplicate time to be removed.
    engine.LoadScene([&] { Make(); });
    Frames(2);
    EXPECT_EQ(GDPRConsent::instance(), first);
    EXPECT_EQ(engine.FindObjectsOfType<GDPRConsent>().size(), 1u);
    // The answer sent to the old name has to reach the first instance and the listener added
    // before the load.
    EXPECT_TRUE(engine.SendMessageToObject(name, "submitUserConsentAnalytics", "true"));
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(first->_isConsentAnalytics());
}

TEST_F(GDPRConsentTest, ABlankPublisherIdentifierBecomesTheDefaultWithAWarning) {
    for (const char* blank : {"", "   "}) {
        GDPRConsent* consent = Make(blank);
        EXPECT_EQ(consent->settings.publisherID, "pub-1234567890123456");
        // Removed at once, because the next Make would otherwise be a duplicate and remove itself.
        DestroyImmediate(&consent->gameObject());
    }
    EXPECT_EQ(log.Count("USE DEFAULT GDPR PULISHER ID"), 2u);
    // A leading space alone does not make the text blank: it is kept as written and the warning
    // count stays at 2.
    GDPRConsent* authored = Make(" pub-0000000000000042");
    EXPECT_EQ(authored->settings.publisherID, " pub-0000000000000042");
    EXPECT_EQ(log.Count("USE DEFAULT GDPR PULISHER ID"), 2u);
}

TEST_F(GDPRConsentTest, AsksThePluginAfterATenthOfASecondAndHearsItsAnswers) {
    if (!GDPRConsent::isInternetConnectionAvailable()) GTEST_SKIP() << "this machine has no network";
    // These answers come from the stored text, where ads and analytics differ, so a mix-up of the
    // two would show below.
    Prefs::SetString(ConsentPlugin::STORE_KEY, "ads=false,analytics=true");
    Time::SetTimeScale(0);  // the delay is real time: it runs out with the game stopped too
    GDPRConsent* consent = Make();
    Frames(5);  // 1/12 s of real time: not yet
    EXPECT_FALSE(consent->_isConsentAnalyticsSet());
    // Eight frames in all are 8/60 s, about 0.133 s. Even counted from the end of the first frame,
    // 7/60 s is more than a tenth of a second.
    Frames(3);
    EXPECT_TRUE(log.Contains("GDPRConsent: Get consent!"));
    EXPECT_TRUE(log.Contains("GDPRConsent [static]: called for publisherId:pub-0000000000000042"));
    EXPECT_TRUE(log.Contains("GDPRConsent: static getConsent called for plugin. Name = " +
                             consent->gameObject().Name()));
    EXPECT_TRUE(consent->_isConsentAdsSet());
    EXPECT_FALSE(consent->_isConsentAds());
    EXPECT_TRUE(consent->_isConsentAnalytics());
    EXPECT_EQ(log.Count("GDPRConsent [static]"), 1u) << "asked once per run";
    // The fixture's destructor does not touch the time scale, so it is put back here.
    Time::SetTimeScale(1);
}

TEST_F(GDPRConsentTest, OfflineItChecksAtOnceThenEveryFiveSecondsOfGameTime) {
    Device::SetOffline(true);
    // The answers are ready from the start, so the flags staying unset below shows that nobody has
    // asked for them while offline.
    ConsentPlugin::SetRunAnswers(ConsentAnswers{false, true});
    GDPRConsent* consent = Make();
    Frames(8);  // a tenth of a second after the first frame
    EXPECT_TRUE(log.Contains("GDPRConsent: No internet connection!"));
    EXPECT_TRUE(log.Contains("GDPRConsent: Start waiting for internet connection"));
    const char* check = "GDPRConsent: Check internet connection...";
    EXPECT_EQ(log.Count(check), 1u);
    // Five seconds at 60 frames each, plus one frame so that the wait is certainly over.
    Frames(5 * 60 + 1);
    EXPECT_EQ(log.Count(check), 2u);

    Time::SetTimeScale(0);
    // Twenty seconds of frames would allow four more checks if the wait followed real time.
    Frames(20 * 60);
    EXPECT_EQ(log.Count(check), 2u) << "the wait counts game time, which stands still";
    Time::SetTimeScale(1);
    Frames(5 * 60 + 1);
    EXPECT_EQ(log.Count(check), 3u);
    EXPECT_FALSE(consent->_isConsentAnalyticsSet());

    Device::SetOffline(false);
    if (!GDPRConsent::isInternetConnectionAvailable()) GTEST_SKIP() << "this machine has no network";
    // Coming back online is noticed only at the next check, so up to a full wait has to pass
    // before the plugin is asked.
    Frames(5 * 60 + 1);
    EXPECT_TRUE(log.Contains("GDPRConsent: Internet connection wait - OK!"));
    EXPECT_TRUE(consent->_isConsentAnalytics());
    // The checks repeat, but the plugin is asked only once, after the first one that succeeds.
    EXPECT_EQ(log.Count("GDPRConsent [static]"), 1u);
}

TEST_F(GDPRConsentTest, TheEngineAnalyticsFollowTheStoredFlagThenTheAnalyticsAnswer) {
    for (bool lastTime : {true, false}) {
        GDPRConsent::SetIsAnalyticsEnabledLastTime(lastTime);
        // Both switches start opposite to the stored flag, so the values checked after Make can
        // only come from the component.
        EngineAnalytics::SetEnabled(!lastTime);
        EngineAnalytics::SetDeviceStatsEnabled(!lastTime);
        GDPRConsent* consent = Make();
        EXPECT_EQ(EngineAnalytics::Enabled(), lastTime);
        EXPECT_EQ(EngineAnalytics::DeviceStatsEnabled(), lastTime);
        // The ads answer is the opposite of the current state, so it would flip the switches if it
        // were wired to them.
        consent->submitUserConsentAds(lastTime ? "false" : "true");
        EXPECT_EQ(EngineAnalytics::Enabled(), lastTime) << "the ads answer does not switch them";
        consent->submitUserConsentAnalytics(lastTime ? "false" : "true");
        EXPECT_EQ(EngineAnalytics::Enabled(), !lastTime);
        EXPECT_EQ(EngineAnalytics::DeviceStatsEnabled(), !lastTime);
        // The stored flag is applied when a component is created, so the second pass needs a new
        // one.
        DestroyImmediate(&consent->gameObject());
    }
}

TEST_F(GDPRConsentTest, AnUnknownPluginClassAsksNothing) {
    OperatorSettings s = OperatorSettings::Current();
    s.consentPluginClass = "com.example.Missing";
    OperatorSettings::SetCurrent(s);
    // With answers scripted, an unset flag means the plugin was not asked, not that it had nothing
    // to say.
    ConsentPlugin::SetRunAnswers(ConsentAnswers{true, true});
    GDPRConsent* consent = Make();
    // Ten frames are about 0.17 s, past the delay after which the plugin would be asked.
    Frames(10);
    EXPECT_TRUE(log.Contains("GDPRConsent: the platform has no class com.example.Missing"));
    EXPECT_FALSE(consent->_isConsentAdsSet());
}

TEST_F(GDPRConsentTest, ABridgeNeedsAnActivity) {
    try {
        // The null activity has to be refused in the constructor. If it is accepted, FAIL ends the
        // test; an exception of another type is not caught here and fails the test too.
        GDPRConsent bridge(nullptr);
        FAIL() << "built without an activity";
    } catch (const MissingReferenceError& error) {
        EXPECT_STREQ(error.what(), "No parent activity specified");
    }
}

TEST_F(GDPRConsentTest, TheAnalyticsFlagLastTimeIsStoredAsOneOrZero) {
    // With nothing stored the flag reads as off.
    EXPECT_FALSE(GDPRConsent::isAnalyticsEnabledLastTime());
    GDPRConsent::SetIsAnalyticsEnabledLastTime(true);
    EXPECT_EQ(Prefs::GetInt("_isAnalyticsEnabledLastTime"), 1);
    EXPECT_TRUE(GDPRConsent::isAnalyticsEnabledLastTime());
    GDPRConsent::SetIsAnalyticsEnabledLastTime(false);
    EXPECT_EQ(Prefs::GetInt("_isAnalyticsEnabledLastTime"), 0);
    // Only 1 means on. Other numbers, such as 2 and -1, read as off, unlike the usual rule that
    // any non-zero value is true.
    for (int stored : {2, -1}) {
        Prefs::SetInt("_isAnalyticsEnabledLastTime", stored);
        EXPECT_FALSE(GDPRConsent::isAnalyticsEnabledLastTime());
    }
    Prefs::SetString("_isAnalyticsEnabledLastTime", "1");
    EXPECT_FALSE(GDPRConsent::isAnalyticsEnabledLastTime()) << "a value of the wrong kind means off";
}

}  // namespace
