/*
 * Builds analytics events and passes them to the base's LogEvent, with SendEvent as the step that
 * hands one to the client. The level and score methods turn their numbers into text and go through
 * SubmitCustomStats, which puts two fixed parameters first. The initialiser's main-thread event
 * sets _isFirebaseReady, which CheckConditions reads.
 */
#include "services/FirebaseLogger.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "services/FirebaseInitializer.h"

namespace {

// The shortest text that reads back as the same float, as the platform prints numbers.
std::string FloatText(float value) {
    // to_chars writes no terminator, so the string is built from the range up to end. It ignores
    // the locale: 12.5f gives "12.5" with a point everywhere.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}

}  // namespace

void FirebaseLogger::Awake() {
    _name = "FirebaseLogger";
    SingletonMono::Awake();
}

void FirebaseLogger::Start() {
    GdprDependAnalyticsService::Start();
    if (FirebaseInitializer* bootstrap = FirebaseInitializer::instance()) {
        bootstrap->onFirebaseInitialized += [self = Ref<FirebaseLogger>(this)] {
            // The reference is tested first, as the logger may be gone when the event fires.
            if (FirebaseLogger* logger = self.Get()) logger->_isFirebaseReady = true;
        };
    }
}

void FirebaseLogger::SubmitCustomStats(const StatsMap& stats, std::string_view _parameterName) {
    Debug::Log("FirebaseLogger: Submit firebase stats");
    std::vector<AnalyticsParameter> parameters;
    // Room for the two fixed parameters besides the stats: SubmitScore(50, false) sends three, the
    // identifier 0, game_id and the score "50".
    parameters.reserve(stats.size() + 2);
    parameters.push_back({std::string(AnalyticsParameter::ITEM_ID), std::int64_t{0}});
    parameters.push_back({"game_id", Device::AppIdentifier()});
    for (const auto& [name, value] : stats) parameters.push_back({name, value});
    LogEvent(_parameterName, std::move(parameters));
}

void FirebaseLogger::LogLevelComplete(int level, float time, std::string_view gamemode,
                                      std::string_view difficulty) {
    SubmitCustomStats({{std::string(AnalyticsParameter::ITEM_NAME), "level_complete"},
                       {"level", std::to_string(level)},
                       {"completition_time", FloatText(time)},
                       {"game_mode", std::string(gamemode)},
                       {"difficulty", std::string(difficulty)}},
                      "level_complete");
}

// Goes out under the same event name as LogLevelComplete; the parameters tell them apart.
void FirebaseLogger::SubmitScore(int score, bool /*isNewRecord*/) {
    SubmitCustomStats({{"score", std::to_string(score)}}, "level_complete");
}

void FirebaseLogger::SubmitAmount(int amount, bool /*isNewRecord*/) {
    SubmitCustomStats({{"amount", std::to_string(amount)}}, "level_complete");
}

void FirebaseLogger::SubmitScoreAmount(int score, int amount, bool /*isNewRecord*/) {
    SubmitCustomStats({{"score", std::to_string(score)}, {"amount", std::to_string(amount)}},
                      "level_complete");
}

void FirebaseLogger::SendEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    // Looked up for each event rather than kept in a member, so an absent client costs only the
    // events sent meanwhile.
    AnalyticsClient* client = AnalyticsClient::Current();
    if (client == nullptr) {
        Log("no analytics client: " + name + " is dropped");
        return;
    }
    // The client logs what it refuses; nothing comes back to the caller.
    client->LogEvent(name, parameters);
}
