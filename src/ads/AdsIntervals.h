#pragma once
// Interstitial pacing: the delay before the first interstitial of a run and the delay between
// interstitials, each authored and optionally overridden by a remote key, measured on the UTC wall clock
// from the app's start and from the close of the last full-screen ad.
#include <chrono>
#include <optional>
#include <string>

// The process-wide clock of full-screen ads.
class AdsIntervals {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The last full-screen ad (interstitial or rewarded) closed now.
    static void OnAdsWatch();
    static TimePoint lastTimeShow();
    static double secondsAfterLastAds();
    static double secondsAfterInit();
    static void CheckInit();
    static void Initialize();

    static inline bool isInitied = false;

private:
    static inline TimePoint _initTime{};
    static inline TimePoint _lashShowTime{};
};

// One delay with its optional remote override.
class RemoteInterval {
public:
    RemoteInterval(std::string remoteKeyDefault, bool isRemote, const std::string& remoteKeyCustom,
                   float delaySet);

    const std::string& remoteDelayKeyCurrent() const;
    // Read again on every call: a later fetch changes it at once.
    float Delay() const;

    float delay;
    bool isRemote;
    std::string remoteKeyCustom;
    std::string remote_key_default;
};

// The two authored delays of one interstitial unit.
class IntervalsSetting {
public:
    static constexpr const char* KEY_REMOTE_INTER_DELAY = "inter_delay";
    static constexpr const char* KEY_REMOTE_INTER_DELAY_FIRST = "first_inter_delay";

    // Authored.
    float delayBetweenAds = 0;
    bool isRemote = false;
    std::string remoteKeyCustom;
    float delayFirst = -1;  // negative: the first interstitial waits the delay between interstitials
    bool isRemoteFirst = false;
    std::string remoteKeyFirstCustom;

    // Builds the two intervals once; later edits of the authored fields have no effect.
    void InitCheck();
    float DelayCurrent();
    bool isAllowedToShow();
    static bool isShowedOnce();

private:
    std::optional<RemoteInterval> _intervalNormal;
    std::optional<RemoteInterval> _intervalFirst;
    bool isInited = false;
};

// The pacing record an interstitial unit holds, and the run-wide "an interstitial has been shown" flag.
class IntervalsSettings {
public:
    IntervalsSetting intervals;

    float DelayCurrent() { return intervals.DelayCurrent(); }
    bool isAdsAllowed() { return intervals.isAllowedToShow(); }
    IntervalsSetting& GetCurrentRule() { return intervals; }
    void SetAdsShowed();

    static bool isShowedOnce() { return _isShowedOnce; }
    static void SetIsShowedOnce(bool value) { _isShowedOnce = value; }

private:
    static inline bool _isShowedOnce = false;
};
