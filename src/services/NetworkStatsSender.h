#pragma once
// Progress reports to the publisher's stats forwarding server: one HTTP GET per report, with the app's
// identifier and the device's advertising identifier in the query. Reports made before the advertising
// identifier is known wait in the queue and go out one per frame once it is. Offers a score multiplier,
// optionally timed, and a cooldown that merges frequent score reports into one.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Routine.h"
#include "services/GdprDependAnalyticsService.h"

// Percent-encodes everything but letters, digits and "-._~", so that any text is one query value.
std::string PercentEncode(std::string_view text);

class NetworkStatsSender : public GdprDependAnalyticsService<NetworkStatsSender, std::string> {
public:
    enum class ServerType { newServer = 0 };

    NetworkStatsSender();

    struct Settings {
        bool _isLog = true;
        float _cooldown = 10;              // game seconds between cooldown submissions
        bool _isIgnoreOnCooldown = false;  // drop, instead of hold back, scores reported during the cooldown
        // The game's design sends events whatever the consent answers; a publisher whose players' consent
        // must be honoured turns this off, and then a refusal keeps this channel's events on the device.
        bool isIgnoreConsent = true;
    };
    Settings settings;

    void SubmitScore(int score, bool isNewRecord);
    void SubmitAmount(int amount, bool isNewRecord);
    void SubmitScoreAmount(int score, int amount, bool isNewRecord);
    void SubmitCustomStats(const StatsMap& stats, bool isNewRecord);

    void SubmitScoreCooldown(int score, bool isNewRecord);
    void SubmitScoreCooldownForced(bool isNewRecord);
    void SubmitScoreAmountCooldownForced(int amount, bool isNewRecord);

    // A multiplier that falls back to 1 after `seconds`, or one without expiry.
    void SetScoreMultiplier(int multiplier, int seconds);
    void SetScoreMultiplier(int multiplier);
    int GetScoreMultiplied(int score);

    // The custom identifier when one is set, else the app's own.
    std::string AppIdentifier() const;
    // An empty value goes back to the app's own identifier.
    void SetAppIdentifier(std::string_view value);

    void Awake() override;

protected:
    void OnInitialization() override;
    bool CheckConditions() override;
    void SendEvent(const std::string& name, const std::string& parameters) override;

private:
    // Written once, possibly on another thread: the identifier first, then the flag that publishes it.
    struct Gaid {
        std::string _gaid;
        std::atomic<bool> _isGaidSet{false};
    };

    Routine RequestRoutine(std::string address);

    std::map<ServerType, std::string> _serverList;
    std::shared_ptr<Gaid> _gaidState = std::make_shared<Gaid>();
    int _scoreMultiplier = 1;
    std::chrono::system_clock::time_point _multiplierStartsTime;
    int _multiplierDuration = 0;
    bool _isMultiplierSet = false;
    ServerType _server = ServerType::newServer;
    bool _isCustomIdentifier = false;
    std::string _identifierCustom;
    float _timeLastSend = 0;
    int _scoreDelayed = 0;
};
