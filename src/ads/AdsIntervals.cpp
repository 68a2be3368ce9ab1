/*
 * Decides whether enough time has passed for another interstitial. A static clock holds the app's
 * start and the last full-screen close, while each unit's setting picks the first or the normal
 * delay, authored or remote. The choice depends on a run-wide flag, so one unit's interstitial
 * moves every unit to its normal delay.
 */
#include "ads/AdsIntervals.h"

#include "ads/AdNetworksManager.h"
#include "ads/AdsText.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Time.h"

namespace {

double SecondsBetween(AdsIntervals::TimePoint from, AdsIntervals::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void AdsIntervals::OnAdsWatch() {
    _lashShowTime = WallClock::Now();
}

AdsIntervals::TimePoint AdsIntervals::lastTimeShow() {
    CheckInit();
    return _lashShowTime;
}

double AdsIntervals::secondsAfterLastAds() {
    CheckInit();
    return SecondsBetween(lastTimeShow(), WallClock::Now());
}

double AdsIntervals::secondsAfterInit() {
    CheckInit();
    return SecondsBetween(_initTime, WallClock::Now());
}

void AdsIntervals::CheckInit() {
    if (isInitied) return;
    isInitied = true;
    Initialize();
}

void AdsIntervals::Initialize() {
    // The app started when the game clock did, however late the first question comes.
    const auto sinceStart = std::chrono::duration<double>(Time::GameTime());
    // If the first question comes at game time 12.5, the start is put 12.5 seconds before now. The
    // cast is needed because fractional seconds do not convert implicitly to the clock's integer
    // ticks.
    _initTime =
        WallClock::Now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceStart);
    // With no ad closed yet, the wait is measured from the app's start.
    _lashShowTime = _initTime;
}

RemoteInterval::RemoteInterval(std::string remoteKeyDefault, bool remote, const std::string& keyCustom,
                               float delaySet)
    : delay(delaySet), isRemote(remote), remote_key_default(std::move(remoteKeyDefault)) {
    if (!keyCustom.empty()) remoteKeyCustom = keyCustom;
}

const std::string& RemoteInterval::remoteDelayKeyCurrent() const {
    return remoteKeyCustom.empty() ? remote_key_default : remoteKeyCustom;
}

float RemoteInterval::Delay() const {
    // The authored delay is used when remote reading is off or no remote update has arrived, and
    // is also passed as the fallback for the remote read.
    if (!isRemote) return delay;
    AdNetworksHelper helper;
    if (!helper.IsRemoteUpdated()) return delay;
    return helper.GetRemote<float>(remoteDelayKeyCurrent(), delay);
}

void IntervalsSetting::InitCheck() {
    if (isInited) return;
    isInited = true;
    _intervalNormal.emplace(KEY_REMOTE_INTER_DELAY, isRemote, remoteKeyCustom, delayBetweenAds);
    _intervalFirst.emplace(KEY_REMOTE_INTER_DELAY_FIRST, isRemoteFirst, remoteKeyFirstCustom, delayFirst);
}

bool IntervalsSetting::isShowedOnce() {
    return IntervalsSettings::isShowedOnce();
}

float IntervalsSetting::DelayCurrent() {
    // Must come first, since both optionals are dereferenced below.
    InitCheck();
    if (isShowedOnce()) return _intervalNormal->Delay();
    const float d = _intervalFirst->Delay();
    // A first delay of -1 with a normal delay of 30 gives 30, whereas a first delay of 0 is kept
    // and allows an ad at once.
    if (d < 0) {
        AdNetworksManager::Log("delay1+ " + ads_text::Number(_intervalNormal->Delay()));
        return _intervalNormal->Delay();
    }
    AdNetworksManager::Log("delay0 " + ads_text::Number(d));
    return d;
}

bool IntervalsSetting::isAllowedToShow() {
    const float d = DelayCurrent();
    // With a delay of 30 and the last close 50 seconds after the start, a request at 70 is refused
    // (20 < 30) and one at 80 passes both tests.
    return AdsIntervals::secondsAfterLastAds() >= d && d <= AdsIntervals::secondsAfterInit();
}

void IntervalsSettings::SetAdsShowed() {
    AdNetworksManager::Log("###### SET ADS SHOWED");
    // Only switches the delay in use; the time of the last ad is kept by AdsIntervals.
    _isShowedOnce = true;
}
