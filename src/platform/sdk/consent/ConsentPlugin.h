#pragma once
// The consent plugin of the device platform. Its class is looked up by name, and its one static call asks
// for the user's consent on behalf of a scene object:
//
//   if (const ConsentPluginClass* plugin = ConsentPlugin::FindClass(className))
//       plugin->GetUserConsent(&engine, "pub-0000000000000000", "GDPRConsent_12");
//
// The answers come later as two messages to that object by name, submitUserConsentAds and
// submitUserConsentAnalytics, each with the text "true" or "false". The first time, the plugin asks in its
// own dialog (both choices off until the user picks them, then confirm); it remembers the answers in the
// store and gives them at once on later runs. Answers given for the run (the command line's --consent) take
// the dialog's place and are remembered the same way.
#include <optional>
#include <string>
#include <string_view>

class Engine;

struct ConsentAnswers {
    bool ads = false;
    bool analytics = false;
    bool operator==(const ConsentAnswers&) const = default;
};

// "ads=BOOL,analytics=BOOL": both names once each, in either order; BOOL is true or false in any letter case.
std::optional<ConsentAnswers> ParseConsentAnswers(std::string_view text);
// The same form, with true and false in small letters.
std::string ToString(const ConsentAnswers& answers);

// A handle to the plugin's platform class: its static methods.
struct ConsentPluginClass {
    // The activity is the app the plugin runs in, through which its answers are delivered; without one
    // nothing is asked.
    void (*GetUserConsent)(Engine* activity, std::string_view publisherId, std::string_view gameObjectName);
};

class ConsentPlugin {
public:
    static constexpr std::string_view CLASS_NAME = "com.sinkhole.consent.ConsentPlugin";
    static constexpr std::string_view STORE_KEY = "consent_plugin_answers";
    static constexpr std::string_view ADS_MESSAGE = "submitUserConsentAds";
    static constexpr std::string_view ANALYTICS_MESSAGE = "submitUserConsentAnalytics";

    // The class of that name, or null, as the platform's class lookup answers.
    static const ConsentPluginClass* FindClass(std::string_view className);

    // Answers for this run instead of the stored ones or the dialog; nothing clears them.
    static void SetRunAnswers(std::optional<ConsentAnswers> answers);
    // What the store remembers, if anything readable.
    static std::optional<ConsentAnswers> StoredAnswers();
};
