/*
 * Obtains the user's answers on ads and analytics and passes them on. The scene's object claims
 * the single instance in Awake, takes a unique name and registers a handler for each answer; Start
 * then asks, once the network is reachable. The request goes through a second object of the same
 * class, the bridge, which holds the activity and the plugin class. Answers are addressed to the
 * scene object by name, so it, not the bridge, holds them and raises the events.
 */
#include "services/GDPRConsent.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/Prefs.h"

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// and a plain char holding a non-ASCII byte can be negative.
std::string Lowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The app's current activity, as the engine exposes it: the engine the app runs in.
Engine* CurrentActivity() {
    return Engine::HasCurrent() ? &Engine::Current() : nullptr;
}

}  // namespace

// A missing plugin class is only logged, and getConsent then skips the platform call; a missing
// activity throws. The generation is kept beside the pointer so that getDefaultPlugin can notice a
// different engine at the same address.
GDPRConsent::GDPRConsent(Engine* activity) {
    const std::string& className = OperatorSettings::Current().consentPluginClass;
    noxFacade = ConsentPlugin::FindClass(className);
    if (noxFacade == nullptr) Debug::LogError("GDPRConsent: the platform has no class " + className);
    settings.isLog = true;
    if (activity == nullptr) throw MissingReferenceError("No parent activity specified");
    currentActivity = activity;
    _activityGeneration = activity->Generation();
}

std::string GDPRConsent::PUBLISHER_ID_DEFAULT() {
    return OperatorSettings::Current().consentPublisherId;
}

bool GDPRConsent::isAnalyticsEnabledLastTime() {
    return Prefs::GetInt(ANALYTICS_ENABLED_KEY, 0) == 1;
}

void GDPRConsent::SetIsAnalyticsEnabledLastTime(bool enabled) {
    Prefs::SetInt(ANALYTICS_ENABLED_KEY, enabled ? 1 : 0);
}

void GDPRConsent::Awake() {
    // The first object to get here keeps the role. A later one asks for its own destruction and
    // returns before renaming itself or registering handlers.
    if (instance() != nullptr) {
        Destroy(&gameObject());
        return;
    }
    _instance = this;
    gameObject().DontDestroyOnLoad();
    // The plugin answers an object by name, so the name must be this object's alone.
    gameObject().SetName(gameObject().Name() + "_" + std::to_string(gameObject().GetInstanceID()));
    RegisterMessage(std::string(ConsentPlugin::ADS_MESSAGE),
                    [this](std::string_view v) { submitUserConsentAds(v); });
    RegisterMessage(std::string(ConsentPlugin::ANALYTICS_MESSAGE),
                    [this](std::string_view v) { submitUserConsentAnalytics(v); });
    // Until a fresh answer arrives, the engine's analytics follow the stored choice, which reads
    // as false when nothing is stored.
    SetEngineAnalytics(isAnalyticsEnabledLastTime());
    // Spaces are removed from a copy just to test for blankness: an identifier of three spaces is
    // replaced by the default, while "ab c" is kept as authored, space included.
    std::string trimmed = settings.publisherID;
    std::erase(trimmed, ' ');
    if (trimmed.empty()) {
        Debug::LogWarning("USE DEFAULT GDPR PULISHER ID");
        settings.publisherID = PUBLISHER_ID_DEFAULT();
    }
}

void GDPRConsent::Start() {
    // A duplicate waits for its destruction at the end of the frame without asking anything.
    if (instance() != this) return;
    StartRoutine(GetConsentAfterStart());
}

Routine GDPRConsent::GetConsentAfterStart() {
    co_await WaitRealSeconds{0.1f};
    _GetConsent();
}

void GDPRConsent::_GetConsent() {
    // Both read when the call is made, so a later change of either is honoured.
    auto ask = [this] { GetConsent(settings.publisherID, gameObject().Name()); };
    if (isInternetConnectionAvailable()) {
        if (settings.isLog) Debug::Log("GDPRConsent: Get consent!");
        ask();
        return;
    }
    if (settings.isLog) Debug::Log("GDPRConsent: No internet connection!");
    WaitInternetConnection(ask);
}

void GDPRConsent::WaitInternetConnection(std::function<void()> a) {
    StartRoutine(_WaitInternetConnection(std::move(a)));
}

// The test comes before the wait, so a reachable network runs `a` without a pause. `a` is taken by
// value because the routine can outlive the call that started it.
Routine GDPRConsent::_WaitInternetConnection(std::function<void()> a) {
    if (settings.isLog) Debug::Log("GDPRConsent: Start waiting for internet connection");
    while (!isInternetConnectionAvailable()) {
        if (settings.isLog) Debug::Log("GDPRConsent: Check internet connection...");
        co_await WaitSeconds{5.0f};
    }
    if (settings.isLog) Debug::Log("GDPRConsent: Internet connection wait - OK!");
    if (a) a();
}

bool GDPRConsent::isInternetConnectionAvailable() {
    return Device::InternetReachability() != NetworkReachability::NotReachable;
}

void GDPRConsent::SetEngineAnalytics(bool enabled) {
    EngineAnalytics::SetDeviceStatsEnabled(enabled);
    EngineAnalytics::SetEnabled(enabled);
}

void GDPRConsent::GetConsent(std::string_view publisherId, std::string_view gameObjectName) {
    Debug::Log("GDPRConsent [static]: called for publisherId:" + std::string(publisherId));
    if (GDPRConsent* bridge = getDefaultPlugin()) bridge->getConsent(publisherId, gameObjectName);
}

GDPRConsent* GDPRConsent::getDefaultPlugin() {
    Engine* activity = CurrentActivity();
    // A bridge belongs to the activity it was built with; a new engine (a test's) gets its own.
    const bool stale =
        DefaultPlugin != nullptr && (DefaultPlugin->currentActivity != activity || activity == nullptr ||
                                     DefaultPlugin->_activityGeneration != activity->Generation());
    if (DefaultPlugin == nullptr || stale) {
        try {
            DefaultPlugin = std::make_unique<GDPRConsent>(activity);
        } catch (const MissingReferenceError& error) {
            // When construction throws, the assignment above does not happen and a stale bridge
            // would remain, so it is cleared here and the caller gets null.
            DefaultPlugin.reset();
            Debug::LogError(error.what());
        }
    }
    return DefaultPlugin.get();
}

void GDPRConsent::getConsent(std::string_view publisherId, std::string_view gameObjectName) {
    if (settings.isLog)
        Debug::Log("GDPRConsent: static getConsent called for plugin. Name = " + std::string(gameObjectName));
    if (noxFacade != nullptr) noxFacade->GetUserConsent(currentActivity, publisherId, gameObjectName);
}

// The answer is stored before the events are raised, so a listener that reads _isConsentAds()
// already sees the new value. "TRUE" counts as consent; "1" or empty text is a refusal.
void GDPRConsent::submitUserConsentAds(std::string_view value) {
    if (settings.isLog)
        Debug::Log("GDPRConsent: submitUserConsentAds called with value:" + std::string(value));
    _answers.adsSet = true;
    _answers.ads = Lowercase(value) == "true";
    onAdsConsent.Invoke(_answers.ads);
    OnAdsConsent.Invoke(_answers.ads);
}

void GDPRConsent::submitUserConsentAnalytics(std::string_view value) {
    if (settings.isLog)
        Debug::Log("GDPRConsent: submitUserConsentAnalytics called with value:" + std::string(value));
    _answers.analyticsSet = true;
    _answers.analytics = Lowercase(value) == "true";
    onAnalyticsConsent.Invoke(_answers.analytics);
    // Services that gate on consent subscribe to this event, so their initialisation runs inside
    // this call, before the engine's own analytics are switched.
    OnAnalyticsConsent.Invoke(_answers.analytics);
    SetEngineAnalytics(_answers.analytics);
}
