/*
 * Submits events through the logger and reads them back from the analytics store as text lines, so
 * that name, parameters and their order are compared at once. The fixture sets the application
 * identifier and starts analytics before a logger is made. With the dependency switch on, events
 * wait for FirebaseInitializer to report ready; with it off they are stored straight away.
 */
#include "services/FirebaseLogger.h"

#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/device/OperatorSettings.h"
#include "services/FirebaseInitializer.h"
#include "support/StoredEvents.h"

namespace {

class FirebaseLoggerTest : public ServicesFixture {
protected:
    FirebaseLoggerTest() {
        OperatorSettings s;
        s.appIdentifier = "com.test.logger";
        // Precedes the submissions because this identifier turns up as game_id in the stored
        // events.
        OperatorSettings::SetCurrent(s);
        StartAnalytics("");
    }
    // The current settings are static, so they are put back to defaults lest the next test inherit
    // this identifier.
    ~FirebaseLoggerTest() override { OperatorSettings::SetCurrent({}); }

    // Built inactive, so that the authored switch is set before it starts.
    FirebaseLogger* Make(bool dependencyResolve = true) {
        GameObject* object = GameObject::Create("FirebaseLogger");
        object->SetActive(false);
        auto* logger = object->AddComponent<FirebaseLogger>();
        logger->settings = {.isDependencyResolve = dependencyResolve};
        object->SetActive(true);
        return logger;
    }

    std::vector<std::string> Stored() { return StoredEvents(*analytics, dir.path / "data"); }

    bool Ready() {
        return FramesUntil([] { return FirebaseInitializer::instance()->isFirebaseInitialized(); });
    }
};

TEST_F(FirebaseLoggerTest, AnEarlyEventWaitsForTheServiceAndKeepsWhatItWasLoggedWith) {
    FirebaseLogger* logger = Make();
    logger->SubmitCustomStats({{"level_number", "1"}}, "level_complete");
    EXPECT_TRUE(log.Contains("FirebaseLogger: Submit firebase stats"));
    OperatorSettings s = OperatorSettings::Current();
    s.appIdentifier = "com.test.changed";
    // The identifier changes while the event is still waiting. The stored line must keep
    // com.test.logger, which shows that game_id was taken when the event was submitted, not when
    // it was sent.
    OperatorSettings::SetCurrent(s);
    EXPECT_TRUE(Stored().empty());
    ASSERT_TRUE(Ready());
    Frames(3);
    EXPECT_EQ(Stored(), std::vector<std::string>{
                            R"(level_complete item_id=0 game_id="com.test.logger" level_number="1")"});
}

TEST_F(FirebaseLoggerTest, TheFixedParametersComeFirstThenTheCallersInTheirOrder) {
    FirebaseLogger* logger = Make();
    ASSERT_TRUE(Ready());
    Frames(2);
    logger->SubmitCustomStats({}, "rate_dialog_show");
    logger->SubmitCustomStats({{"zeta", "z"}, {"alpha", "a"}}, "ask_opinion_dialog_No_press");
    // Numbers are stored as text parameters: 3 becomes level="3" and 12.5f becomes
    // completition_time="12.5".
    logger->LogLevelComplete(3, 12.5f, "classic", "easy");
    // No event name is passed here, yet the event is stored as level_complete, so it differs from
    // the previous one by its parameters alone.
    logger->SubmitScoreAmount(7, 9, true);
    EXPECT_EQ(
        Stored(),
        (std::vector<std::string>{
            R"(rate_dialog_show item_id=0 game_id="com.test.logger")",
            R"(ask_opinion_dialog_No_press item_id=0 game_id="com.test.logger" zeta="z" alpha="a")",
            R"(level_complete item_id=0 game_id="com.test.logger" item_name="level_complete" level="3" )"
            R"(completition_time="12.5" game_mode="classic" difficulty="easy")",
            R"(level_complete item_id=0 game_id="com.test.logger" score="7" amount="9")"}));
}

TEST_F(FirebaseLoggerTest, WithoutTheDependencyCheckEventsGoOutAtOnce) {
    FirebaseLogger* logger = Make(false);
    Frames(1);
    logger->SubmitScore(5, false);
    // The initializer is still not ready at this point, so the stored event below cannot have
    // waited for it.
    EXPECT_FALSE(FirebaseInitializer::instance()->isFirebaseInitialized());
    EXPECT_EQ(Stored(),
              std::vector<std::string>{R"(level_complete item_id=0 game_id="com.test.logger" score="5")"});
}

}  // namespace
