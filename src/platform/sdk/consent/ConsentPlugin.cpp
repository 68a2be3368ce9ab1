/*
 * Answers a game object's request for consent with two messages, one for ads and one for
 * analytics. Answers set for the run come first, then those stored in Prefs, and only without
 * either does the dialog open. Answers from the run or the dialog are stored as text, so a later
 * request can be met without asking. ParseConsentAnswers and ToString define that text and must
 * change together.
 */
#include "platform/sdk/consent/ConsentPlugin.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/sdk/consent/ConsentDialog.h"
#include "platform/storage/Prefs.h"

namespace {

// Answers fixed for this run. While set, they win over the stored ones, and a request also writes
// them to the store.
std::optional<ConsentAnswers> g_runAnswers;
// The dialog now open, if there is one; a new request uses it to close the earlier dialog.
Ref<ConsentDialog> g_dialog;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, so a char must pass
        // through unsigned char first.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<bool> ParseBool(std::string_view text) {
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

std::string_view BoolText(bool value) {
    return value ? "true" : "false";
}

// Sends ads first, then analytics, each as "true" or "false".
void Deliver(Engine& activity, const std::string& receiver, ConsentAnswers answers) {
    activity.SendMessageToObject(receiver, ConsentPlugin::ADS_MESSAGE, BoolText(answers.ads));
    activity.SendMessageToObject(receiver, ConsentPlugin::ANALYTICS_MESSAGE, BoolText(answers.analytics));
}

void Remember(ConsentAnswers answers) {
    Prefs::SetString(ConsentPlugin::STORE_KEY, ToString(answers));
}

void GetUserConsent(Engine* activity, std::string_view publisherId, std::string_view gameObjectName) {
    if (activity == nullptr) {
        Debug::LogError("ConsentPlugin: GetUserConsent without an activity; nothing asked");
        return;
    }
    Debug::Log("ConsentPlugin: consent for publisher " + std::string(publisherId) + ", answers to '" +
               std::string(gameObjectName) + "'");
    // An owned copy, since the dialog's callback runs long after the caller's view may have gone.
    std::string receiver(gameObjectName);
    std::optional<ConsentAnswers> known = g_runAnswers;
    if (known) Remember(*known);
    if (!known) known = ConsentPlugin::StoredAnswers();
    if (known) {
        Deliver(*activity, receiver, *known);
        return;
    }
    // A second request while the dialog is up answers the later receiver only.
    if (ConsentDialog* open = g_dialog.Get()) Destroy(&open->gameObject());
    // The callback keeps the raw activity pointer, so the engine must outlive the dialog. Answers
    // are stored before they are delivered, so they are already in Prefs when the receiver reacts.
    g_dialog = ConsentDialog::Open([activity, receiver](ConsentAnswers answers) {
        Remember(answers);
        Deliver(*activity, receiver, answers);
    });
}

constexpr ConsentPluginClass PLUGIN_CLASS{&GetUserConsent};

}  // namespace

// Accepts both names exactly once, in either order, with true or false in any letter case:
// "analytics=false,ads=TRUE" gives ads true and analytics false. A missing, repeated or unknown
// name makes the whole text invalid, so a partial answer is never taken for consent.
std::optional<ConsentAnswers> ParseConsentAnswers(std::string_view text) {
    std::optional<bool> ads, analytics;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        // Without a comma this was the last pair, and the emptied text ends the loop.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view name = pair.substr(0, equals);
        std::optional<bool>* slot = name == "ads" ? &ads : name == "analytics" ? &analytics : nullptr;
        if (slot == nullptr || slot->has_value()) return std::nullopt;
        *slot = ParseBool(pair.substr(equals + 1));
        if (!slot->has_value()) return std::nullopt;
        // Catches a trailing comma, as in "ads=true,analytics=true,", which would otherwise end
        // the loop like a complete text.
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;
    }
    if (!ads || !analytics) return std::nullopt;
    return ConsentAnswers{*ads, *analytics};
}

// Writes the form that ParseConsentAnswers reads, for example "ads=true,analytics=false".
std::string ToString(const ConsentAnswers& answers) {
    return "ads=" + std::string(BoolText(answers.ads)) +
           ",analytics=" + std::string(BoolText(answers.analytics));
}

const ConsentPluginClass* ConsentPlugin::FindClass(std::string_view className) {
    // The result points to a constant that lives as long as the program, so callers must not free
    // it. An unknown name gives null.
    return className == CLASS_NAME ? &PLUGIN_CLASS : nullptr;
}

void ConsentPlugin::SetRunAnswers(std::optional<ConsentAnswers> answers) {
    // Passing nullopt clears the run's answers, and requests go back to the stored ones.
    g_runAnswers = answers;
}

// Missing and unreadable answers both come back as nullopt, which leads GetUserConsent to the
// dialog; only unreadable ones log a warning. The bad text stays in Prefs until new answers
// replace it.
std::optional<ConsentAnswers> ConsentPlugin::StoredAnswers() {
    if (!Prefs::HasKey(STORE_KEY)) return std::nullopt;
    const std::string text = Prefs::GetString(STORE_KEY);
    std::optional<ConsentAnswers> answers = ParseConsentAnswers(text);
    if (!answers)
        Debug::LogWarning("ConsentPlugin: the stored answers under '" + std::string(STORE_KEY) +
                          "' are unreadable; asking again");
    return answers;
}
