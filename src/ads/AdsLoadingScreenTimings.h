#pragma once
// The ad-break countdown's timings: its length and its starting count, each authored and optionally read
// from a remote key.
#include <string>

class AdsLoadingScreenRemoteTiming {
public:
    explicit AdsLoadingScreenRemoteTiming(std::string remoteKeyDefault = {}, float timing = 2.5f)
        : RemoteKeyDefault(std::move(remoteKeyDefault)), _timing(timing) {}

    // The authored value, or the remote one under _keyRemote (else RemoteKeyDefault) when _isRemote.
    float timing() const;

    std::string RemoteKeyDefault;
    // Authored.
    float _timing = 2.5f;
    bool _isRemote = false;
    std::string _keyRemote;
};

class AdsLoadingScreenTimings {
public:
    static constexpr float MAX_TIME_TO_SHOW = 60;
    static constexpr int MAX_STARTING_COUNT = 99;
    // Held to 0 .. MAX_TIME_TO_SHOW seconds.
    float timeToShow() const;
    // Rounded to the nearest integer, a half to the even neighbour, and held to 0 .. MAX_STARTING_COUNT.
    int startingCount() const;

    static constexpr const char* KEY_TIME_TO_SHOW = "ads_break_seconds";
    static constexpr const char* KEY_STARTING_COUNT = "ads_break_count";

    // Authored.
    AdsLoadingScreenRemoteTiming _timeToShow{KEY_TIME_TO_SHOW};
    AdsLoadingScreenRemoteTiming _startingCount{KEY_STARTING_COUNT};
};
