#pragma once
// Decides when to ask the player for a store rating and runs the two-step prompt: "Do you like the game?",
// and after "Yes" the rate dialog, whose "Yes" opens the store page. A remote share of users, a minimum time
// between prompts and a number of counted events (wins) must all agree; "No" on either dialog and rating
// stop it for good. Every step is an analytics event.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"
#include "util/SingletonMono.h"

class RateUsPopupController : public SingletonMono<RateUsPopupController> {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::string_view FB_USER_SHOW_PERCENTAGE = "rate_dialog_show_percentage";
    static constexpr std::string_view FB_SHOW_AFTER_EVENTS_COUNTED = "rate_dialog_matches_required";
    static constexpr std::string_view FB_SHOW_AFTER_TIME_SECONDS = "rate_dialog_delay";
    static constexpr std::string_view USER_RATEUS_POPUP_PERCENT_KEY = "RATE_US_PERCENT";
    static constexpr std::string_view USER_SAY_NO_KEY = "USER_SAY_NO";
    static constexpr std::string_view EVENTS_COUNTER_KEY = "RateUsEventsCounter";
    static constexpr std::string_view ALREADY_RATED_KEY = "RateUs_alreadyRated";
    // How long after start the automatic check waits, in real time.
    static constexpr float START_TRIGGER_SECONDS = 3.0f;

    // The values authored for this controller.
    struct Settings {
        int showAfterEventCounted = 0;  // default of rate_dialog_matches_required
        int secondsToNextShowing = 90;  // default of rate_dialog_delay; 0 allows a prompt at once
        bool isSaveEventCountingBetweenSessions = false;
        bool isTriggerOnStart = false;  // check the rules once per run, shortly after start
        bool isDebug = true;            // while no share is stored, the share is 0 (the gate always passes)
        bool isLog = true;
    };

    void SetSettings(const Settings& settings) { _settings = settings; }
    const Settings& GetSettings() const { return _settings; }

    // Counts one event (a win) towards the next prompt.
    void AddEventCounter();
    // Optionally counts an event, then shows the opinion question if the rules allow it: at once, or after
    // `delay` seconds of game time.
    void OpinionDialogShow(bool isAddEvent, float delay);
    // The rate dialog straight away (also the step after "Yes").
    void RateUsDialogShow();

    Event<> onDialogShow;
    TimePoint nextTimeShow{};

    // The start trigger runs once per run, across scene loads; tests start a new run.
    static void ResetRunForTests() { _isTriggeredOnStart = false; }

protected:
    void Start() override;

private:
    int UserShare();
    bool IsEnabledByExperiment();
    bool IsAllowedShowByTime() const;
    bool IsDialogReady();
    int Counter() const;
    void SetCounter(int value);
    bool UserSaidNo();
    bool AlreadyRated() const;
    void ResetNextShowTime();
    void OnRemoteUpdated();
    void ShowOpinionDialog();
    Routine StartTrigger();
    Routine ShowOpinionAfter(float delay);
    // A printf format and its values.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    Settings _settings;
    int _eventsCounter = 0;
    TimePoint _timeStart{};
    ListenerId _remoteListener = 0;  // while waiting for the remote values
    inline static bool _isTriggeredOnStart = false;
};
