#pragma once
// The game's analytics events (level completion, the rate-us steps) to the analytics service. Events logged
// before the service is initialised wait in the queue and go out one per frame once it is. Every event
// carries the service's item identifier 0 and "game_id" first, then the caller's parameters in their order.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/sdk/analytics/AnalyticsEvent.h"
#include "services/GdprDependAnalyticsService.h"

class FirebaseLogger : public GdprDependAnalyticsService<FirebaseLogger, std::vector<AnalyticsParameter>> {
public:
    struct Settings {
        bool _isLog = true;
        // When false, events go out without waiting for the service.
        bool isDependencyResolve = true;
        // The game's design sends events whatever the consent answers; a publisher whose players' consent
        // must be honoured turns this off, and then a refusal keeps this channel's events on the device.
        bool isIgnoreConsent = true;
    };
    Settings settings;

    void SubmitCustomStats(const StatsMap& stats, std::string_view _parameterName);
    void LogLevelComplete(int level, float time, std::string_view gamemode, std::string_view difficulty);
    void SubmitScore(int score, bool isNewRecord);
    void SubmitAmount(int amount, bool isNewRecord);
    void SubmitScoreAmount(int score, int amount, bool isNewRecord);

    void Awake() override;
    void Start() override;

protected:
    void OnInitialization() override {}
    bool CheckConditions() override { return !settings.isDependencyResolve || _isFirebaseReady; }
    void SendEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

private:
    bool _isFirebaseReady = false;
};
