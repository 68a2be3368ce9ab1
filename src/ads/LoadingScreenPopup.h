#pragma once
// The ad-break screen put up in front of every full-screen ad: for an ad break it counts down to zero, then
// it waits up to 4 s for the unit to be loaded and tells it to show its ad or that the show failed. It can
// freeze the game clock while it is up, and hides itself when it has been up too long.
#include <functional>

#include "ads/AdsLoadingScreenTimings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class AdNetworksManager;
class AdUnit;
class GameObject;
class Text;
enum class LoadStatus : std::int32_t;

// The panel's look.
struct AdBreakLook {
    Color backdrop{0.02f, 0.03f, 0.08f, 0.88f};
    Color card = Color::FromHex(0x4B3BD6);
    Color text = Color::White();
    int titleFontSize = 96;
    int countdownFontSize = 220;
    int sortingOrder = 950;
};

class LoadingScreenPopup : public Copyable<LoadingScreenPopup> {
public:
    static constexpr float _timeToShow = 4.0f;

    // The registered screen, found in the scene if none is registered yet; null when there is none.
    static LoadingScreenPopup* instance();
    // Authored.
    struct Settings {
        AdsLoadingScreenTimings _timings;
        bool isSetLegacy = true;  // count with the two values below instead of the timings
        float _timeAdsBreakCounting = 2.5f;
        int _adsBreakCountingTicks = 3;
        bool _isTimeStop = false;  // freeze the game clock while the panel is up
        AdBreakLook look;
    };

    // Builds the screen's object with its panel (switched off) in the current scene.
    static LoadingScreenPopup* Build(const Settings& settings);

    Settings settings;
    GameObject* _panel = nullptr;
    Text* _textCountdown = nullptr;

    bool isAdsBreak = false;
    float timer = 0;
    float timeEnabled = 0;

    const AdsLoadingScreenTimings& timings() const {
        return _timingsCurrent ? *_timingsCurrent : settings._timings;
    }
    float timeAdsBreakCounting() const;
    int _startingCount() const;
    // Null restores the screen's own timings.
    void SetTimings(const AdsLoadingScreenTimings* timings) { _timingsCurrent = timings; }
    bool isShowing() const { return _isShowing; }

    void Show(AdUnit* unit, std::function<void()> onShow, std::function<void()> onFail);
    void Hide();
    void _Hide();
    bool State() const;
    void SetState(bool v);
    void _SetTime(bool isTime);
    void OnAdStatus(LoadStatus status);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine Showing(float preShowingTime, bool isAdsBreak);
    float SafetySeconds() const;
    // The unit shown for, while it lives: a unit belongs to the ads manager and goes with it, which may
    // happen before this screen goes (at the end of the run).
    AdUnit* LiveUnit() const;
    void Unsubscribe();

    static inline Ref<LoadingScreenPopup> _instance;

    const AdsLoadingScreenTimings* _timingsCurrent = nullptr;
    AdUnit* _adUnit = nullptr;
    Ref<AdNetworksManager> _adUnitOwner;  // empty for a unit that no manager initialised
    bool _adUnitOwned = false;
    unsigned long long _statusListener = 0;
    std::function<void()> _actionOnShow;
    std::function<void()> _onFail;
    bool _isShowing = false;
    float _timescale = 1;
    // Bumped by every hide, so that a routine of an earlier show ends instead of acting for a later one.
    unsigned _showGeneration = 0;
    // How long the panel may stay up, fixed when it goes up: reading remote timings every frame would cost.
    float _safetySeconds = 0;
    char _countdownDigits[12] = {};
};
