/*
 * Checks when the consent-dependent event service sends an event at once, when it queues it and
 * how it drains the queue. A fake channel derived from the service answers the readiness check
 * from a flag and records each send with its frame number, so order and pacing can be compared
 * exactly. The fixture fixes the channel's consent mode while its object is inactive, then
 * activates it; tests go on to flip the flag, submit consent answers or step frames.
 */
#include "services/GdprDependAnalyticsService.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Time.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"

namespace {

// A channel whose readiness the test switches, recording what it sends and in which frame.
class FakeChannel : public GdprDependAnalyticsService<FakeChannel, int> {
public:
    // The frame takes part in the equality, so a send that comes a frame late fails the comparison
    // even with the right name and number.
    struct Sent {
        std::string name;
        int parameters;
        std::uint64_t frame;
        bool operator==(const Sent&) const = default;
    };

    void Awake() override {
        // Set before the base Awake runs, so that log lines written from there on carry the name
        // the tests match in brackets.
        _name = "fake";
        SingletonMono::Awake();
    }

    struct Settings {
        bool _isLog = true;
        bool isIgnoreConsent = true;
    };
    Settings settings;
    bool ready = false;
    int initialisations = 0;
    std::vector<Sent> sent;

protected:
    void OnInitialization() override { ++initialisations; }
    bool CheckConditions() override { return ready; }
    void SendEvent(const std::string& name, const int& parameters) override {
        sent.push_back({name, parameters, Time::FrameCount()});
    }
};

class GdprDependAnalyticsServiceTest : public EngineTest {
protected:
    // Built inactive, so that the consent switch can be set before the service starts.
    FakeChannel* MakeChannel(bool ignoreConsent = true) {
        GameObject* object = GameObject::Create("FakeChannel");
        object->SetActive(false);
        auto* channel = object->AddComponent<FakeChannel>();
        channel->settings.isIgnoreConsent = ignoreConsent;
        object->SetActive(true);
        // One frame passes before a test gets the channel, so with consent ignored it has already
        // initialised once on return.
        Frames(1);
        return channel;
    }
    GDPRConsent* MakeConsent() { return GameObject::Create("GDPRConsent")->AddComponent<GDPRConsent>(); }
    std::vector<std::string> Names(const FakeChannel& channel) const {
        std::vector<std::string> names;
        for (const auto& s : channel.sent) names.push_back(s.name);
        return names;
    }
    size_t RoutinesStarted() const { return log.Count("Analytics [fake]: Start waiting for send queue!"); }

    InMemorySettings settings;
};

TEST_F(GdprDependAnalyticsServiceTest, AReadyServiceSendsAtOnce) {
    FakeChannel* channel = MakeChannel();
    EXPECT_EQ(channel->initialisations, 1);
    EXPECT_TRUE(log.Contains("Analytics [fake]: Initialization..."));
    channel->ready = true;
    const std::uint64_t frame = Time::FrameCount();
    channel->LogEvent("a", 1);
    channel->LogEvent(2);
    EXPECT_EQ(channel->sent, (std::vector<FakeChannel::Sent>{{"a", 1, frame}, {"", 2, frame}}));
    EXPECT_TRUE(log.Contains("Analytics [fake]: LogEvent: a"));
    EXPECT_TRUE(log.Contains("Analytics [fake]: Send event: a"));
    EXPECT_EQ(RoutinesStarted(), 0u);
}

TEST_F(GdprDependAnalyticsServiceTest, WaitingEventsGoOutOnePerFrameInOrderWithDuplicatesKept) {
    FakeChannel* channel = MakeChannel();
    channel->LogEvent("a", 1);
    channel->LogEvent("b", 2);
    Frames(3);
    channel->LogEvent("b", 2);
    EXPECT_EQ(RoutinesStarted(), 1u) << "one routine per queue, however many events wait";
    EXPECT_EQ(channel->QueuedCount(), 3u);
    EXPECT_TRUE(channel->sent.empty());

    channel->ready = true;
    // Three events at one a frame need three frames; the fourth leaves room for the routine to log
    // the end of the queue.
    Frames(4);
    ASSERT_EQ(Names(*channel), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(channel->sent[1].frame, channel->sent[0].frame + 1);
    EXPECT_EQ(channel->sent[2].frame, channel->sent[1].frame + 1);
    EXPECT_TRUE(log.Contains("Analytics [fake]: Events queue sended OK!"));

    // Idle again: the next blocked event starts a new routine.
    channel->ready = false;
    channel->LogEvent("c", 3);
    EXPECT_EQ(RoutinesStarted(), 2u);
}

TEST_F(GdprDependAnalyticsServiceTest, ADirectSendOvertakesTheEventsStillQueued) {
    FakeChannel* channel = MakeChannel();
    for (const char* name : {"q1", "q2", "q3"}) channel->LogEvent(name, 0);
    channel->ready = true;
    Frames(1);  // q1 goes out
    // The channel is ready now, so this call sends from within LogEvent while q2 and q3 still
    // wait. Order is kept among queued events only, not between them and a direct send.
    channel->LogEvent("direct", 0);
    Frames(3);
    EXPECT_EQ(Names(*channel), (std::vector<std::string>{"q1", "direct", "q2", "q3"}));
}

TEST_F(GdprDependAnalyticsServiceTest, IgnoringConsentNeverListensToIt) {
    GDPRConsent* consent = MakeConsent();
    Frames(1);
    FakeChannel* channel = MakeChannel();
    // With no listener registered, the refusal below cannot reach the channel: the event still
    // goes out and the initialisation count stays 1.
    EXPECT_EQ(consent->OnAnalyticsConsent.Count(), 0u);
    consent->submitUserConsentAnalytics("false");
    channel->ready = true;
    channel->LogEvent("a", 1);
    EXPECT_EQ(channel->sent.size(), 1u);
    EXPECT_EQ(channel->initialisations, 1);
}

TEST_F(GdprDependAnalyticsServiceTest, InConsentModeEventsWaitForAnAllowingAnswer) {
    GDPRConsent* consent = MakeConsent();
    Frames(1);
    FakeChannel* channel = MakeChannel(false);
    // With consent honoured, readiness alone is not enough: the channel stays uninitialised and
    // "a" stays unsent although CheckConditions returns true.
    channel->ready = true;
    EXPECT_EQ(channel->initialisations, 0);
    channel->LogEvent("a", 1);
    Frames(3);
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_TRUE(log.Contains("Analytics [fake]: Start waiting consent..."));

    consent->submitUserConsentAnalytics("false");
    Frames(3);
    EXPECT_TRUE(channel->sent.empty()) << "a refusal keeps the events waiting";
    EXPECT_EQ(channel->initialisations, 1) << "every answer initialises again, a refusal too";
    EXPECT_TRUE(log.Contains("Analytics [fake]: onConsentAnalytics False"));

    // The answer is accepted in upper case too. It raises the initialisation count from 1 to 2 and
    // releases "a"; "b" is then sent directly.
    consent->submitUserConsentAnalytics("TRUE");
    Frames(2);
    EXPECT_EQ(Names(*channel), std::vector<std::string>{"a"});
    EXPECT_EQ(channel->initialisations, 2);
    channel->LogEvent("b", 2);
    EXPECT_EQ(channel->sent.size(), 2u);
}

TEST_F(GdprDependAnalyticsServiceTest, DestructionLeavesTheConsentManagerOnlyOutsideQuit) {
    GDPRConsent* consent = MakeConsent();
    Frames(1);
    FakeChannel* channel = MakeChannel(false);
    EXPECT_EQ(consent->OnAnalyticsConsent.Count(), 1u);
    DestroyImmediate(&channel->gameObject());
    EXPECT_EQ(consent->OnAnalyticsConsent.Count(), 0u);

    channel = MakeChannel(false);
    EXPECT_EQ(consent->OnAnalyticsConsent.Count(), 1u);
    // After the quit signal, destroying the channel leaves its listener registered, so the count
    // stays 1 where the same destruction above brought it to 0.
    engine.SendApplicationQuit();
    DestroyImmediate(&channel->gameObject());
    EXPECT_EQ(consent->OnAnalyticsConsent.Count(), 1u);
}

}  // namespace
