/*
 * Gates and runs the rating prompt. Start registers the remote defaults and sets the earliest
 * time; OpinionDialogShow tests the share, the time, the count and the stored answers, then leads
 * to the question, whose second button opens the rate dialog. The first remote update sets the
 * earliest time again. Answers are kept in Prefs and so outlast the session, while nextTimeShow
 * lives in the object and is set afresh by Start.
 */
#include "rating/RateUsPopupController.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/framework/Localization.h"
#include "platform/storage/Prefs.h"
#include "rating/MobileNativePopupsController.h"
#include "services/FirebaseLogger.h"
#include "services/FirebaseRemoteConfigController.h"

namespace {

constexpr float IMMEDIATE_DELAY = 0.0001f;

// "YYYY-MM-DD hh:mm:ss" in UTC, held in the object itself.
struct TimeText {
    // The text takes 19 characters plus the terminator for a four-digit year, well inside the 32
    // bytes. A temporary TimeText may be passed to Log as .text, because it lives until the whole
    // call expression ends.
    explicit TimeText(std::chrono::system_clock::time_point time) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    }
    char text[32] = {};
};

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

int RemoteInt(std::string_view key) {
    return FirebaseRemoteConfigController::instance()->GetValue<int>(key, 0);
}

void SendEvent(std::string_view name) {
    FirebaseLogger::instance()->SubmitCustomStats({}, name);
}

}  // namespace

void RateUsPopupController::Log(const char* format, ...) const {
    if (!_settings.isLog) return;
    // Formatted in place: the lines written when a level ends must not allocate.
    constexpr std::string_view PREFIX = "### [RateUsPopup]: ";
    char line[512];
    std::memcpy(line, PREFIX.data(), PREFIX.size());
    // The prefix takes 19 bytes, so 493 remain, one of them for the terminator. vsnprintf returns
    // the length the full text would have had: for 600 the min gives 492, and the line ends at 511
    // characters instead of being read past the buffer.
    const size_t room = sizeof line - PREFIX.size();
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line + PREFIX.size(), room, format, arguments);
    va_end(arguments);
    if (written < 0) return;
    Debug::Log(std::string_view(line, PREFIX.size() + std::min(static_cast<size_t>(written), room - 1)));
}

void RateUsPopupController::Start() {
    _timeStart = WallClock::Now();
    Log(" Set Fbase Dafaults...");
    FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
    // At a percentage of 0 no drawn share from 1 up passes, so the prompt stays off until the
    // server raises it. The defaults go in before ResetNextShowTime() reads the delay.
    remote->AddDefault(std::string(FB_USER_SHOW_PERCENTAGE), "0");
    remote->AddDefault(std::string(FB_SHOW_AFTER_EVENTS_COUNTED),
                       std::to_string(_settings.showAfterEventCounted));
    remote->AddDefault(std::string(FB_SHOW_AFTER_TIME_SECONDS),
                       std::to_string(_settings.secondsToNextShowing));
    ResetNextShowTime();
    _remoteListener = remote->onUpdated += [self = Ref<RateUsPopupController>(this)] {
        if (self) self->OnRemoteUpdated();
    };
    // The flag is static and set before the routine starts, so a controller made by a later scene
    // does not trigger again in the same run.
    if (_settings.isTriggerOnStart && !_isTriggeredOnStart) {
        _isTriggeredOnStart = true;
        StartRoutine(StartTrigger());
    }
}

void RateUsPopupController::OnRemoteUpdated() {
    Log("OnFbaseUpdated");
    FirebaseRemoteConfigController::instance()->onUpdated -= _remoteListener;
    const int delay = RemoteInt(FB_SHOW_AFTER_TIME_SECONDS);
    // Counted from the start, not from the arrival of the values: started at 12:00:00 with a delay
    // of 90, the time is 12:01:30 even if the update comes at 12:00:20.
    nextTimeShow = _timeStart + std::chrono::seconds(delay);
    Log("Set NextTimeShow %s |  delay %d", TimeText(nextTimeShow).text, delay);
}

Routine RateUsPopupController::StartTrigger() {
    Log("Trigger OnStart after %ds...", static_cast<int>(START_TRIGGER_SECONDS));
    co_await WaitRealSeconds{START_TRIGGER_SECONDS};
    Log("Trigger OnStart now.");
    OpinionDialogShow(true, 0);
}

void RateUsPopupController::AddEventCounter() {
    SetCounter(Counter() + 1);
    Log("you got %d wins", Counter());
}

void RateUsPopupController::OpinionDialogShow(bool isAddEvent, float delay) {
    // Counted before the checks, so this event helps to meet the requirement: with 2 counted and 3
    // required, the third one passes. It stays counted when the prompt is refused.
    if (isAddEvent) AddEventCounter();
    const bool enabled = IsEnabledByExperiment();
    const bool ready = IsDialogReady();
    Log("%s %s", BoolText(enabled), BoolText(ready));
    if (!IsEnabledByExperiment() || !IsDialogReady() || UserSaidNo() || AlreadyRated()) return;
    if (delay > IMMEDIATE_DELAY)
        StartRoutine(ShowOpinionAfter(delay));
    else
        ShowOpinionDialog();
}

Routine RateUsPopupController::ShowOpinionAfter(float delay) {
    co_await WaitSeconds{delay};
    ShowOpinionDialog();
}

void RateUsPopupController::ShowOpinionDialog() {
    Log("Opinion Dialog showing");
    onDialogShow.Invoke();
    // Time and count restart when the question is shown, not when it is answered, so a dismissed
    // question also has to wait for the full delay and count again.
    ResetNextShowTime();
    SetCounter(0);
    SendEvent("ask_opinion_dialog_show");
    MobileNativePopupsController::instance()->ShowDialog(
        "", Localization::Word("rate.question"), Localization::Word("rate.no"),
        Localization::Word("rate.yes"),
        [] {
            SendEvent("ask_opinion_dialog_No_press");
            Prefs::SetInt(USER_SAY_NO_KEY, 1);
        },
        [self = Ref<RateUsPopupController>(this)] {
            // Sent before the reference is tested, so the answer is recorded even when the
            // controller is gone.
            SendEvent("ask_opinion_dialog_yes_press");
            if (self) self->RateUsDialogShow();
        },
        [self = Ref<RateUsPopupController>(this)] {
            if (self) self->Log("DISMISS");
        });
}

void RateUsPopupController::RateUsDialogShow() {
    Log("RateUsDialog showing");
    SendEvent("rate_dialog_show");
    SetCounter(0);
    MobileNativePopupsController::instance()->ShowRate(
        Localization::Word("rate.title"), Localization::Word("rate.message"), Localization::Word("rate.yes"),
        Localization::Word("rate.no"), Localization::Word("rate.later"),
        [] {
            SendEvent("rate_dialog_yes_press");
            Prefs::SetInt(ALREADY_RATED_KEY, 1);
        },
        [] {
            SendEvent("rate_dialog_no_press");
            Prefs::SetInt(USER_SAY_NO_KEY, 1);
        },
        [self = Ref<RateUsPopupController>(this)] {
            if (!self) return;
            self->Log("LATER_CHOISE");
            SendEvent("rate_dialog_later_press");
            // Only the waiting time restarts; neither stored answer is set, so the prompt can
            // return.
            self->ResetNextShowTime();
        });
}

int RateUsPopupController::UserShare() {
    // A stored share wins, even in debug, so a player stays in the same group across sessions. The
    // debug 0 is not stored, which leaves the real draw for later.
    if (Prefs::HasKey(USER_RATEUS_POPUP_PERCENT_KEY)) return Prefs::GetInt(USER_RATEUS_POPUP_PERCENT_KEY);
    if (_settings.isDebug) return 0;
    const int share = Random::Range(1, 100);
    Prefs::SetInt(USER_RATEUS_POPUP_PERCENT_KEY, share);
    Log("User RateUs percent is %d", share);
    return share;
}

bool RateUsPopupController::IsEnabledByExperiment() {
    const int percent = RemoteInt(FB_USER_SHOW_PERCENTAGE);
    Log("firebase percent is %d", percent);
    // A share of 40 passes at 40 and above and fails at 39.
    return percent >= UserShare();
}

bool RateUsPopupController::IsAllowedShowByTime() const {
    return WallClock::Now() > nextTimeShow;
}

bool RateUsPopupController::IsDialogReady() {
    const bool byTime = IsAllowedShowByTime();
    const int required = RemoteInt(FB_SHOW_AFTER_EVENTS_COUNTED);
    const int counter = Counter();
    if (byTime && counter >= required) {
        Log("Dialog ready! (%d/%d", counter, required);
        return true;
    }
    Log("Dialog not ready. Time: %s (now: %s next show: %sdelay %d  events: %d/%d", BoolText(byTime),
        TimeText(WallClock::Now()).text, TimeText(nextTimeShow).text, RemoteInt(FB_SHOW_AFTER_TIME_SECONDS),
        counter, _settings.showAfterEventCounted);
    return false;
}

int RateUsPopupController::Counter() const {
    return _settings.isSaveEventCountingBetweenSessions ? Prefs::GetInt(EVENTS_COUNTER_KEY, 0)
                                                        : _eventsCounter;
}

// Must choose the same store as Counter(), or counts would be written where they are not read.
void RateUsPopupController::SetCounter(int value) {
    if (_settings.isSaveEventCountingBetweenSessions)
        Prefs::SetInt(EVENTS_COUNTER_KEY, value);
    else
        _eventsCounter = value;
}

bool RateUsPopupController::UserSaidNo() {
    if (!Prefs::HasKey(USER_SAY_NO_KEY)) Prefs::SetInt(USER_SAY_NO_KEY, 0);
    return Prefs::GetInt(USER_SAY_NO_KEY, 0) != 0;
}

bool RateUsPopupController::AlreadyRated() const {
    return Prefs::GetInt(ALREADY_RATED_KEY, 0) == 1;
}

void RateUsPopupController::ResetNextShowTime() {
    nextTimeShow = WallClock::Now() + std::chrono::seconds(RemoteInt(FB_SHOW_AFTER_TIME_SECONDS));
    Log("Next show allowed at: %s", TimeText(nextTimeShow).text);
}
