#pragma once
// The game's screens: start menu with level numbers and progress bars, level-completed panel, game-over
// panel with the revive countdown, settings panel with the switches; and the small components around them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/EventList.h"
#include "platform/ui/PointerEvents.h"

class Animator;
class Button;
class GameObject;
class IInitializable;
class Image;
class Text;
class Transform;
struct Sprite;

class UIController : public Copyable<UIController> {
public:
    static inline Ref<UIController> instance;

    // Authored references.
    Text* currentLevelText = nullptr;
    Text* nextLevelText = nullptr;
    Image* firstStageFillImage = nullptr;
    Image* secondStageFillImage = nullptr;
    GameObject* menuPanel = nullptr;
    GameObject* gameOverPanel = nullptr;
    GameObject* settingsPanel = nullptr;
    GameObject* soundPanel = nullptr;
    GameObject* musicPanel = nullptr;
    GameObject* vibrationPanel = nullptr;
    GameObject* settingsButtonObj = nullptr;
    Image* soundImage = nullptr;
    Image* musicImage = nullptr;
    Image* vibroImage = nullptr;
    Text* gameOverStageText = nullptr;
    Button* continueButton = nullptr;
    GameObject* levelCompletedPanel = nullptr;
    GameObject* levelCompletedParticle = nullptr;
    Animator* menuPanelAnimator = nullptr;
    const AudioSettings* audioSettings = nullptr;
    Image* countDownFillImage = nullptr;
    Text* countDownText = nullptr;
    // Asks before Esc on the start menu quits the game.
    GameObject* quitPanel = nullptr;
    // "absorbed / wanted" on each stage bar; optional.
    Text* firstStageCountText = nullptr;
    Text* secondStageCountText = nullptr;

    int hideParameter = 0;
    // Receivers bound in the scene, called each time the level-completed panel is shown.
    EventList<> onLevelCompletedShown;

    void InitLevel(int levelNumber);
    void HideMenu();
    void UpdateLevelProgress(GameController::LevelState stage, float progress);
    // The stage's count beside its bar: the first stage's for First, the second's for any other.
    void ShowStageCount(GameController::LevelState stage, int absorbed, int amount);
    void ShowLevelCompletedPanel();
    void ShowGameOverPanel(int levelNumber);

    void ContinueButton();
    void NoThanksButton();
    void OnMenuHiden();
    void TapToPlayButton();
    void SettingsButton();
    void CloseSettinsPanel();
    void SoundToggle();
    void MusicToggle();
    void VibroToggle();
    void FirstLevelButton();
    void PrevLevelButton();
    void NextLevelButton();
    void ChangeColorButton();
    void NextStageButton();
    // The quit question: asked, answered yes (the game ends), answered no.
    void QuitButton();
    void ConfirmQuitButton();
    void CancelQuitButton();

    void Awake() override;

private:
    Routine GameOverRoutine();
    void SetMenuKeys(bool on);
    void RefreshContinueButton();

    float countDownTime = 0;
    float timer = 0;
    float lastCheckTime = 0;
    // A second game-over panel while one counts down replaces that countdown instead of running two.
    RoutineHandle _gameOverRoutine;
    std::string _stageCountWord;
    std::string _stageCount;  // reused, so that a count changing while playing allocates nothing
};

// The start menu's tap area: a press anywhere on it starts the level.
class TapToPlayButton : public Copyable<TapToPlayButton>, public PointerDownHandler {
public:
    void OnPointerDown(const PointerEventData& eventData) override;
};

// One button cycling the audio: everything on, then music off, then all audio off.
class AudioToggleButton : public Copyable<AudioToggleButton> {
public:
    enum class State { SoundsOn = 0, MusicOff = 1, AudioOff = 2 };

    Image* graphic = nullptr;
    std::shared_ptr<const Sprite> soundsOnIcon, musicOffIcon, audioOffIcon;
    Color activeColor = Color::White();
    Color disableColor = Color::White();
    State state = State::SoundsOn;

    void SwitchState();
    void Start() override;

private:
    void ShowState();
};

std::string_view ToString(AudioToggleButton::State state);

// One button switching the stored vibration preference.
class VibrationToggleButton : public Copyable<VibrationToggleButton> {
public:
    Image* graphic = nullptr;
    Color activeColor = Color::White();
    Color disableColor = Color::White();
    bool isActive = true;

    void SwitchState();
    void Start() override;

private:
    void ShowState();
};

// Spins its interface element in the screen's plane; negative speeds (degrees per second) turn clockwise.
class UIRotate : public Copyable<UIRotate> {
public:
    Transform* rect = nullptr;
    float speed = -20.0f;

    void Awake() override;
    void Update() override;
};

// Relays the animation event "AnimationCallback" raised on its object to the authored receivers.
class AnimationCalbackHandler : public Copyable<AnimationCalbackHandler> {
public:
    static constexpr std::string_view EVENT_NAME = "AnimationCallback";

    EventList<> callback;
    void AnimationCallback();

    void Awake() override;
};

// Switches its object off `delay` seconds (game time) after each activation.
class DelayedObjectDisabler : public Copyable<DelayedObjectDisabler> {
public:
    float delay = 0;
    void OnEnable() override;

private:
    // Only the latest activation counts: a call pending from an earlier one would switch it off too soon.
    int _activations = 0;
};

// Calls Init() on each authored asset of its list once, then removes itself.
class Initialiser : public Copyable<Initialiser> {
public:
    std::vector<IInitializable*> m_InitObjects;  // null entries are skipped
    void Awake() override;
};
