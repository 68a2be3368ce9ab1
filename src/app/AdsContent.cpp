/*
 * Reads ads.json into the settings structs of the ads manager and the ad-break screen. The work
 * goes down the file record by record, and each reader starts from a freshly made struct whose own
 * values serve as defaults for most optional fields. Ranges, required names and duplicates are
 * checked on the way, and a fault is reported through the Fail of the record it lies in. The
 * settings are handed back only when both halves have been read.
 */
#include "app/AdsContent.h"

#include <set>
#include <string>

#include "app/ContentReader.h"

namespace {

// 86400, one day if counted in seconds: the upper bound for both interstitial delays.
constexpr float MAX_DELAY = 24 * 3600;
constexpr float MAX_COUNTDOWN = AdsLoadingScreenTimings::MAX_TIME_TO_SHOW;

// The timing passed in supplies the default for the number alone; isRemote and keyRemote fall back
// to false and an empty key whatever it held.
AdsLoadingScreenRemoteTiming ReadTiming(const ContentRecord& r, AdsLoadingScreenRemoteTiming timing,
                                        float max) {
    timing._timing = r.FloatIn("timing", 0, max, timing._timing);
    timing._isRemote = r.Bool("isRemote", false);
    timing._keyRemote = r.Text("keyRemote", "");
    return timing;
}

// A record that is absent leaves the timing as AdsLoadingScreenTimings builds it, so a file may
// override one of the two and not the other. Each has its own upper bound.
AdsLoadingScreenTimings ReadTimings(const ContentRecord& r) {
    AdsLoadingScreenTimings t;
    if (r.Has("timeToShow")) t._timeToShow = ReadTiming(r.Child("timeToShow"), t._timeToShow, MAX_COUNTDOWN);
    if (r.Has("startingCount"))
        t._startingCount = ReadTiming(r.Child("startingCount"), t._startingCount,
                                      AdsLoadingScreenTimings::MAX_STARTING_COUNT);
    return t;
}

void ReadUnit(const ContentRecord& r, AdUnit& unit, bool isDefault) {
    unit._name = r.Text("name", "");
    unit.identifier = r.Text("identifier", "");
    unit.isNotReadyDebug = r.Bool("isNotReadyDebug", false);
    // Units without an identifier of their own pass their requests to the default unit.
    if (isDefault && unit.identifier.empty()) r.Fail("identifier", "must be given for the default unit");
    // ReadSet tells custom units apart by this name, so it cannot be left out; the default unit
    // may go without one.
    if (!isDefault && unit._name.empty()) r.Fail("name", "must be given for a custom unit");
}

void ReadDelayed(const ContentRecord& r, AdUnitDelayed& unit) {
    unit._isShowAdsBreakPopup = r.Bool("isShowAdsBreakPopup", false);
    unit._isAdsBreakCustomTimings = r.Bool("isAdsBreakCustomTimings", false);
    // Timings are read and checked whenever they are there, even with the custom flag off. The
    // flag without timings is refused, so a unit that asks for its own timings is sure to have
    // them.
    if (r.Has("adsBreakTimings"))
        unit._adsBreakTimings = ReadTimings(r.Child("adsBreakTimings"));
    else if (unit._isAdsBreakCustomTimings)
        r.Fail("adsBreakTimings", "must be given with isAdsBreakCustomTimings");
}

void Read(const ContentRecord& r, MaxAdsBannerUnit& unit, bool isDefault) {
    ReadUnit(r, unit, isDefault);
    // The comparison is exact: Top and Bottom pass, bottom in small letters fails, and a missing
    // field means Bottom.
    const std::string position = r.Text("adPosition", "Bottom");
    if (position == "Top")
        unit.adPosition = BannerAdUnit::Position::Top;
    else if (position == "Bottom")
        unit.adPosition = BannerAdUnit::Position::Bottom;
    else
        r.Fail("adPosition", "must be Top or Bottom");
    unit.isShowOnLoad = r.Bool("isShowOnLoad", false);
}

void Read(const ContentRecord& r, MaxAdsInterstitialAdUnit& unit, bool isDefault) {
    ReadUnit(r, unit, isDefault);
    ReadDelayed(r, unit);
    const ContentRecord pacing = r.Child("intervals");
    // A reference into the unit, so the assignments below fill the unit itself.
    IntervalsSetting& i = unit.intervals.intervals;
    i.delayBetweenAds = pacing.FloatIn("delayBetweenAds", 0, MAX_DELAY);
    i.isRemote = pacing.Bool("isRemote", false);
    i.remoteKeyCustom = pacing.Text("remoteKeyCustom", "");
    // -1 is both the default and the lowest value allowed, so writing it in the file is the same
    // as leaving the field out.
    i.delayFirst = pacing.FloatIn("delayFirst", -1, MAX_DELAY, -1);
    i.isRemoteFirst = pacing.Bool("isRemoteFirst", false);
    i.remoteKeyFirstCustom = pacing.Text("remoteKeyFirstCustom", "");
}

void Read(const ContentRecord& r, MaxAdsRewardedAdUnit& unit, bool isDefault) {
    ReadUnit(r, unit, isDefault);
    ReadDelayed(r, unit);
}

template <class T>
void ReadSet(const ContentRecord& r, AdUnits<T>& set) {
    // The overload of Read is picked by the unit type T, so a new ad format needs its own Read
    // before it can be used here.
    Read(r.Child("default"), set._adUnit, true);
    std::set<std::string> names;
    for (const ContentRecord& custom : r.Records("custom", "custom unit")) {
        // A new unit for each record, since the last one was moved into the set and must not lend
        // its values to the next.
        T unit;
        Read(custom, unit, false);
        // insert reports false for a name already seen. Names are compared within one format only,
        // and the default unit's name takes no part, so a banner and a rewarded unit may share a
        // name.
        if (!names.insert(unit._name).second) custom.Fail("name", "is used by another custom unit");
        set._adUnitsCustom.push_back(std::move(unit));
    }
}

AdNetworksManager::Settings ReadManager(const ContentRecord& root) {
    AdNetworksManager::Settings s;
    const ContentRecord m = root.Child("manager");
    s.autoInitialize = m.Bool("autoInitialize", s.autoInitialize);
    s.adsEnabledPlayerPrefString = m.Text("adsEnabledPlayerPrefString", s.adsEnabledPlayerPrefString);
    // A field that is left out keeps the built-in key, so this catches a key written as an empty
    // text.
    if (s.adsEnabledPlayerPrefString.empty()) m.Fail("adsEnabledPlayerPrefString", "must not be empty");
    s.isShowBannerOverlay = m.Bool("isShowBannerOverlay", s.isShowBannerOverlay);
    s.isShowBannerOverlayAlways = m.Bool("isShowBannerOverlayAlways", s.isShowBannerOverlayAlways);
    s._isLog = m.Bool("isLog", s._isLog);
    s.isMaxDebugging = m.Bool("isMaxDebugging", s.isMaxDebugging);

    const ContentRecord units = root.Child("units");
    AdsSettings& a = s.settingsDefault;
    a._isDebug = units.Bool("isDebug", false);
    ReadSet(units.Child("banners"), a._bannerUnits);
    ReadSet(units.Child("interstitials"), a._interstitialUnits);
    ReadSet(units.Child("rewarded"), a._rewardedVideoUnits);
    return s;
}

LoadingScreenPopup::Settings ReadAdBreak(const ContentRecord& root) {
    LoadingScreenPopup::Settings s;
    const ContentRecord b = root.Child("adBreak");
    s.isSetLegacy = b.Bool("isSetLegacy", s.isSetLegacy);
    // The lower bound of 0.01 keeps zero and negative durations out.
    s._timeAdsBreakCounting =
        b.FloatIn("timeAdsBreakCounting", 0.01f, MAX_COUNTDOWN, s._timeAdsBreakCounting);
    // The Int calls here carry a range but no default, so presence is asked first and the built-in
    // value kept otherwise.
    s._adsBreakCountingTicks =
        b.Has("adsBreakCountingTicks") ? b.Int("adsBreakCountingTicks", 0, 99) : s._adsBreakCountingTicks;
    s._isTimeStop = b.Bool("isTimeStop", s._isTimeStop);
    if (b.Has("timings")) s._timings = ReadTimings(b.Child("timings"));

    // Without a look the built-in colours and sizes stand, and the rest of the settings are
    // already complete at this point.
    if (!b.Has("look")) return s;
    const ContentRecord look = b.Child("look");
    AdBreakLook& l = s.look;
    // Each colour is replaced on its own, so a look may change the card and keep the backdrop.
    if (look.Has("backdrop")) l.backdrop = look.Colour("backdrop");
    if (look.Has("card")) l.card = look.Colour("card");
    if (look.Has("text")) l.text = look.Colour("text");
    l.titleFontSize = look.Has("titleFontSize") ? look.Int("titleFontSize", 8, 400) : l.titleFontSize;
    l.countdownFontSize =
        look.Has("countdownFontSize") ? look.Int("countdownFontSize", 8, 600) : l.countdownFontSize;
    return s;
}

}  // namespace

AdsContent ReadAdsContent(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / AdsContent::FILE_NAME;
    nlohmann::json json = ContentRecord::ReadFile(file);
    // The path goes along with the record so that an error can say which file it comes from.
    ContentRecord root(json, file.string());
    AdsContent content;
    content.manager = ReadManager(root);
    content.adBreak = ReadAdBreak(root);
    return content;
}
