#pragma once
// The user's privacy consent, for personalised ads and for analytics, obtained through the device platform's
// consent plugin. As a scene component it is the consent manager, one per run: shortly after start it asks
// the plugin (waiting for the network first), receives the two answers by message, raises them as events and
// switches the engine's own analytics with the analytics answer. Built with the host activity it is the
// bridge that makes the plugin's platform call, outside any scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/ui/EventList.h"

class Engine;
struct ConsentPluginClass;

// A reference that had to be given was missing.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GDPRConsent : public Copyable<GDPRConsent> {
public:
    static constexpr std::string_view ANALYTICS_ENABLED_KEY = "_isAnalyticsEnabledLastTime";

    GDPRConsent() = default;
    // The bridge to the plugin. Throws MissingReferenceError without an activity.
    explicit GDPRConsent(Engine* activity);

    // The registered consent manager, or null; never creates one.
    static GDPRConsent* instance() { return _instance.Get(); }
    // The publisher identifier used when none is set: the consent.publisherId setting.
    static std::string PUBLISHER_ID_DEFAULT();

    struct Settings {
        bool isLog = true;
        std::string publisherID;  // blank: the consent.publisherId setting
    };
    Settings settings;
    EventList<bool> onAdsConsent;
    EventList<bool> onAnalyticsConsent;
    Event<bool> OnAdsConsent;        // after onAdsConsent
    Event<bool> OnAnalyticsConsent;  // after onAnalyticsConsent

    bool _isConsentAdsSet() const { return _answers.adsSet; }
    bool _isConsentAds() const { return _answers.ads; }
    bool _isConsentAnalyticsSet() const { return _answers.analyticsSet; }
    bool _isConsentAnalytics() const { return _answers.analytics; }

    // Whether analytics were enabled the last time, kept in the store.
    static bool isAnalyticsEnabledLastTime();
    static void SetIsAnalyticsEnabledLastTime(bool enabled);

    static bool isInternetConnectionAvailable();
    // Calls `a` once the network is reachable, checking every 5 seconds of game time.
    void WaitInternetConnection(std::function<void()> a);

    // Logs, then asks the plugin through the bridge to answer the named scene object.
    static void GetConsent(std::string_view publisherId, std::string_view gameObjectName);
    // The bridge, built on first use with the app's current activity; null when it cannot be built.
    static GDPRConsent* getDefaultPlugin();
    // The platform call, on the bridge.
    void getConsent(std::string_view publisherId, std::string_view gameObjectName);

    // The plugin's answers: "true" in any letter case allows, any other text refuses.
    void submitUserConsentAds(std::string_view value);
    void submitUserConsentAnalytics(std::string_view value);

    void Awake() override;
    void Start() override;

private:
    struct Answers {
        bool adsSet = false;
        bool ads = false;
        bool analyticsSet = false;
        bool analytics = false;
    };

    void _GetConsent();
    Routine GetConsentAfterStart();
    Routine _WaitInternetConnection(std::function<void()> a);
    static void SetEngineAnalytics(bool enabled);

    Answers _answers;
    const ConsentPluginClass* noxFacade = nullptr;
    Engine* currentActivity = nullptr;
    std::uint64_t _activityGeneration = 0;

    inline static Ref<GDPRConsent> _instance;
    inline static std::unique_ptr<GDPRConsent> DefaultPlugin;
};
