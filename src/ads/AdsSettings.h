/*
 * Holds the ad units by value and fans each operation out over them. AdsSettings forwards to the
 * three format sets, and each set walks its default unit and then its custom ones through ForEach,
 * which also carries the status check and the counter sums. Lookup by name yields a pointer into
 * the set, so callers work on the stored unit itself.
 */
#pragma once
// The configured ad units: per format one default unit and any number of named custom units, and the
// record of all three sets that the ads manager initialises and disposes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ads/MaxAdsUnits.h"

template <class T>
class AdUnits {
public:
    // Authored.
    T _adUnit;
    // Pointers from GetAdUnit and callbacks that captured a unit point into this vector, so adding
    // or removing units while they are in use would leave them dangling.
    std::vector<T> _adUnitsCustom;

    T& adUnit() { return _adUnit; }
    std::vector<T>& adUnitsCustom() { return _adUnitsCustom; }

    // The default unit for an empty name or a name no custom unit has (exact, case-sensitive).
    T* GetAdUnit(std::string_view name) {
        // An unnamed custom unit is therefore not reachable by an empty name.
        if (name.empty()) return &_adUnit;
        // The first match wins, so a later unit with the same name cannot be reached by it.
        for (T& unit : _adUnitsCustom)
            if (unit._name == name) return &unit;
        return &_adUnit;
    }

    void Initialize(bool GDPRConcent, AdNetworksManager* caller) {
        // The default unit is initialised before the custom units, which fall back on it when they
        // have no identifier.
        ForEach([&](T& unit) { unit.Initialize(GDPRConcent, caller); });
    }
    void Dispose() {
        ForEach([](T& unit) { unit.Dispose(); });
    }
    void CountersReset(bool isTotal) {
        ForEach([&](T& unit) { unit.CountersReset(isTotal); });
    }
    bool isShowing() const {
        bool showing = false;
        // The walk does not stop at the first hit; the or keeps an earlier true.
        ForEach([&](const T& unit) { showing = showing || unit.loadStatus() == LoadStatus::showing; });
        return showing;
    }
    std::int32_t countersShow() const {
        return Sum([](const T& u) { return u.counterShow(); });
    }
    std::int32_t countersClick() const {
        return Sum([](const T& u) { return u.counterClick(); });
    }
    std::int32_t countersShowTotal() const {
        return Sum([](const T& u) { return u.counterShowTotal(); });
    }
    std::int32_t countersClickTotal() const {
        return Sum([](const T& u) { return u.counterClickTotal(); });
    }

    void SetIsNotReadyDebug(bool value) {
        _isNotReadyDebug = value;
        // Reaches only the units present now; one added later keeps its own flag.
        ForEach([&](T& unit) { unit.isNotReadyDebug = value; });
    }

    // The default unit first, then the custom units in order.
    template <class F>
    void ForEach(F f) {
        // The functor is taken by value, so results have to leave through a reference capture, as
        // showing and sum do.
        f(_adUnit);
        for (T& unit : _adUnitsCustom) f(unit);
    }
    template <class F>
    void ForEach(F f) const {
        f(_adUnit);
        for (const T& unit : _adUnitsCustom) f(unit);
    }

protected:
    template <class F>
    std::int32_t Sum(F f) const {
        // A default unit with 3 shows and custom units with 1 and 2 give 6; with no custom units
        // the result is the default unit's own count.
        std::int32_t sum = 0;
        ForEach([&](const T& unit) { sum += f(unit); });
        return sum;
    }

    bool _isNotReadyDebug = false;
};

class AdUnitsBanners : public AdUnits<MaxAdsBannerUnit> {};
class AdUnitsInterstitials : public AdUnits<MaxAdsInterstitialAdUnit> {};
class AdUnitsRewardeds : public AdUnits<MaxAdsRewardedAdUnit> {
public:
    std::int32_t countersReward() const {
        // Adds up the run's rewards, not the stored totals.
        return Sum([](const MaxAdsRewardedAdUnit& u) { return u.counterReward(); });
    }
};

class AdsSettings {
public:
    // Authored.
    AdUnitsBanners _bannerUnits;
    AdUnitsInterstitials _interstitialUnits;
    AdUnitsRewardeds _rewardedVideoUnits;
    bool _isDebug = false;

    AdUnitsBanners& bannerUnits() { return _bannerUnits; }
    AdUnitsInterstitials& interstitialUnits() { return _interstitialUnits; }
    AdUnitsRewardeds& rewardedVideoUnits() { return _rewardedVideoUnits; }

    void Initialize(bool GDPRConcent, AdNetworksManager* caller) {
        // Banners come first, so one set to show on load can request its ad before the full-screen
        // units are initialised.
        _bannerUnits.Initialize(GDPRConcent, caller);
        _interstitialUnits.Initialize(GDPRConcent, caller);
        _rewardedVideoUnits.Initialize(GDPRConcent, caller);
    }
    void Dispose() {
        _bannerUnits.Dispose();
        _interstitialUnits.Dispose();
        _rewardedVideoUnits.Dispose();
    }
    bool isNotReadyDebug() const { return _isDebug; }
    void SetIsNotReadyDebug(bool value) {
        // This copy is what isNotReadyDebug returns; a flag changed directly on a unit or a set
        // does not show up there.
        _isDebug = value;
        _bannerUnits.SetIsNotReadyDebug(value);
        _interstitialUnits.SetIsNotReadyDebug(value);
        _rewardedVideoUnits.SetIsNotReadyDebug(value);
    }
};
