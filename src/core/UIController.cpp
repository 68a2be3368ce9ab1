/*
 * Runs the game's panels, stage bars and buttons, with a few small UI components beside them.
 * UIController shows levels, progress and results, and hands the gameplay presses to
 * GameController. Whether the game over panel is shown is the signal between its buttons and the
 * countdown routine. The toggles write to Audio or GameSettings and then redraw their icon from
 * the new state. Helpers such as SetShown and SetFill skip a null reference, so callers need not
 * test for one.
 */
#include "core/UIController.h"

#include <charconv>
#include <string>
#include <utility>

#include "ads/AdNetworksManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/framework/Audio.h"
#include "platform/framework/DelayedCalls.h"
#include "platform/framework/IInitializable.h"
#include "platform/framework/Localization.h"
#include "platform/storage/GameSettings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

constexpr std::string_view HIDE_TRIGGER = "Hide";
constexpr std::string_view VIBRATION_KEY = "vibration";
constexpr std::string_view STAGE_WORD = "game.stage";
constexpr std::string_view STAGE_COUNT_WORD = "game.stage_count";
constexpr float ON_ALPHA = 1.0f;
constexpr float OFF_ALPHA = 0.5f;
constexpr float CONTINUE_REFRESH_SECONDS = 1.0f;

// Without an audio settings asset the game is taken to have both sounds and music.
const AudioSettings DEFAULT_AUDIO{};

void SetShown(GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

bool IsShown(const GameObject* object) {
    return object != nullptr && object->ActiveSelf();
}

void SetFill(Image* image, float amount) {
    if (image != nullptr) image->SetFillAmount(amount);
}

void SetAlpha(Image* image, float alpha) {
    if (image == nullptr) return;
    Color color = image->GetColor();
    color.a = alpha;
    image->SetColor(color);
}

float SwitchAlpha(bool on) {
    return on ? ON_ALPHA : OFF_ALPHA;
}

// A number in decimal on the stack: the countdown relabels itself every second without allocating.
class Decimal {
public:
    // The longest int takes 11 characters, so the conversion always fits. No terminator is
    // written: the returned end is the only record of the length.
    explicit Decimal(int value) : _end(std::to_chars(_buffer, _buffer + sizeof(_buffer), value).ptr) {}
    // _end points into this object's own buffer, so a copied Decimal would point into the
    // original's.
    Decimal(const Decimal&) = delete;
    Decimal& operator=(const Decimal&) = delete;
    // Valid only while the Decimal lives. A temporary lasts until the end of the full statement,
    // so a view may be passed straight into a call but not kept after it.
    std::string_view View() const { return {_buffer, static_cast<size_t>(_end - _buffer)}; }

private:
    char _buffer[12];  // "-2147483648"
    const char* _end;
};

void SetNumber(Text* label, int value) {
    if (label != nullptr) label->SetText(Decimal(value).View());
}

// The game only ever sets a volume to 0 or 1; anything but exactly 1 counts as off.
bool IsFullVolume(float volume) {
    return volume == 1.0f;
}

// Returns whether the volume is on afterwards.
bool ToggleVolume(float volume, void (*setVolume)(float)) {
    // A volume of 0.5 counts as off, so it switches to 1 and the result is true.
    const bool on = !IsFullVolume(volume);
    setVolume(on ? 1.0f : 0.0f);
    return on;
}

bool RewardedVideoReady() {
    AdNetworksManager* ads = AdNetworksManager::instance();
    // Without an ad manager no video counts as ready, which leaves the continue button disabled.
    return ads != nullptr && ads->IsRewardedVideoReady("");
}

}  // namespace

void UIController::Awake() {
    instance = this;
    // HideMenu fires the trigger through this hash, so Awake has to run before it.
    hideParameter = Animator::StringToHash(HIDE_TRIGGER);
    // Looked up once; ShowStageCount then fills this pattern without asking for the word again.
    _stageCountWord = Localization::Word(STAGE_COUNT_WORD);

    // Pointers of different types share one list as const void*, since they are only tested for
    // null. The loop goes on after an error, so one start logs each listed reference that is
    // missing.
    const std::pair<std::string_view, const void*> references[] = {
        {"currentLevelText", currentLevelText},
        {"nextLevelText", nextLevelText},
        {"firstStageFillImage", firstStageFillImage},
        {"secondStageFillImage", secondStageFillImage},
        {"menuPanel", menuPanel},
        {"gameOverPanel", gameOverPanel},
        {"settingsPanel", settingsPanel},
        {"soundPanel", soundPanel},
        {"musicPanel", musicPanel},
        {"vibrationPanel", vibrationPanel},
        {"settingsButtonObj", settingsButtonObj},
        {"soundImage", soundImage},
        {"musicImage", musicImage},
        {"vibroImage", vibroImage},
        {"gameOverStageText", gameOverStageText},
        {"continueButton", continueButton},
        {"levelCompletedPanel", levelCompletedPanel},
        {"levelCompletedParticle", levelCompletedParticle},
        {"menuPanelAnimator", menuPanelAnimator},
        {"audioSettings", audioSettings},
        {"countDownFillImage", countDownFillImage},
        {"countDownText", countDownText},
    };
    for (const auto& [name, reference] : references)
        if (reference == nullptr) Debug::LogError("UIController: '" + std::string(name) + "' is not set");

    const AudioSettings& audio = audioSettings != nullptr ? *audioSettings : DEFAULT_AUDIO;
    // The settings button goes only when the asset has neither sounds nor music.
    SetShown(settingsButtonObj, audio.hasSounds || audio.hasMusic);
    SetShown(soundPanel, audio.hasSounds);
    SetShown(musicPanel, audio.hasMusic);
    // Hidden whatever the audio asset says; its icon still gets an alpha below.
    SetShown(vibrationPanel, false);

    // The icons start from the stored state, so the first press changes what the player sees.
    SetAlpha(soundImage, SwitchAlpha(IsFullVolume(Audio::SoundVolume())));
    SetAlpha(musicImage, SwitchAlpha(IsFullVolume(Audio::MusicVolume())));
    SetAlpha(vibroImage, SwitchAlpha(GameSettings::GetBool(VIBRATION_KEY)));
}

void UIController::InitLevel(int levelNumber) {
    SetNumber(currentLevelText, levelNumber);
    SetNumber(nextLevelText, levelNumber + 1);
    SetFill(firstStageFillImage, 0);
    SetFill(secondStageFillImage, 0);
    // The amounts are read at this moment, so the level's items must have been counted before this
    // call.
    ShowStageCount(GameController::LevelState::First, 0, GameController::FirstStageItemsAmount());
    ShowStageCount(GameController::LevelState::Second, 0, GameController::SecondStageItemsAmount());
    // Shown before the animator is tested: an animator under a hidden menu is not active and would
    // miss its restart.
    SetShown(menuPanel, true);
    SetMenuKeys(true);
    // A hide still playing from the level before (its menu left by SKIP, then NEXT) must not end by
    // hiding this level's menu.
    if (menuPanelAnimator != nullptr && menuPanelAnimator->IsActiveAndEnabled()) menuPanelAnimator->Restart();
    SetShown(gameOverPanel, false);
    SetShown(levelCompletedPanel, false);
}

void UIController::HideMenu() {
    if (menuPanelAnimator != nullptr) menuPanelAnimator->SetTrigger(hideParameter);
    // A menu on its way out takes no more keys: Esc in the first moments of play is not the quit question.
    SetMenuKeys(false);
}

void UIController::SetMenuKeys(bool on) {
    if (menuPanel == nullptr) return;
    if (auto* keys = menuPanel->GetComponent<FocusGroup>(); keys != nullptr && keys->Enabled() != on)
        keys->SetEnabled(on);
}

void UIController::UpdateLevelProgress(GameController::LevelState stage, float progress) {
    // Any stage but First, GameNotActive included, goes to the second bar; ShowStageCount picks
    // its label the same way.
    SetFill(stage == GameController::LevelState::First ? firstStageFillImage : secondStageFillImage,
            progress);
}

void UIController::ShowStageCount(GameController::LevelState stage, int absorbed, int amount) {
    Text* label = stage == GameController::LevelState::First ? firstStageCountText : secondStageCountText;
    if (label == nullptr) return;
    Localization::FormatInto(_stageCount, _stageCountWord,
                             {Decimal(absorbed).View(), Decimal(amount).View()});
    label->SetText(_stageCount);
}

void UIController::ShowLevelCompletedPanel() {
    SetShown(levelCompletedPanel, true);
    SetShown(levelCompletedParticle, true);
    // Invoked last, so listeners find the panel already shown.
    onLevelCompletedShown.Invoke();
}

void UIController::ShowGameOverPanel(int levelNumber) {
    if (gameOverStageText != nullptr)
        gameOverStageText->SetText(Localization::Format(STAGE_WORD, {Decimal(levelNumber).View()}));
    // A run can end before the first tap (an obstacle at the hole's start): the offer stands alone then,
    // not over the start menu.
    SetShown(menuPanel, false);
    SetShown(gameOverPanel, true);
    // An older countdown still running would subtract its own frame time from the same timer, and
    // the time would run out twice as fast.
    StopRoutine(_gameOverRoutine);
    // Started only once the panel is shown, because the routine does nothing when it finds the
    // panel hidden.
    _gameOverRoutine = StartRoutine(GameOverRoutine());
}

// Makes one pass a frame while the panel is up. ContinueButton and NoThanksButton hide the panel,
// and that is how the loop learns that the choice is made. A countdown time of zero skips the loop
// and declines at once, so the division by countDownTime never meets a zero.
Routine UIController::GameOverRoutine() {
    countDownTime = timer = GameController::ReviveCountDownTime();
    lastCheckTime = Time::TimeSinceLevelLoad();
    RefreshContinueButton();
    while (IsShown(gameOverPanel) && timer > 0) {
        SetFill(countDownFillImage, timer / countDownTime);
        // Truncated, then one added: 2.4 seconds left show 3 and 0.4 show 1, so the label does not
        // reach 0 while the loop runs.
        SetNumber(countDownText, static_cast<int>(timer) + 1);
        timer -= Time::DeltaTime();
        // A video can become ready while the panel is open, so the button is checked again: after
        // a check at 10.0 the next comes on the first frame past 11.0.
        if (Time::TimeSinceLevelLoad() > lastCheckTime + CONTINUE_REFRESH_SECONDS) {
            RefreshContinueButton();
            lastCheckTime = Time::TimeSinceLevelLoad();
        }
        co_await NextFrame{};
    }
    // Still shown: the countdown ran out. Hidden: a button has already decided.
    if (IsShown(gameOverPanel)) NoThanksButton();
}

void UIController::RefreshContinueButton() {
    if (continueButton != nullptr) continueButton->SetInteractable(RewardedVideoReady());
}

void UIController::ContinueButton() {
    // Hidden before the next pass of the countdown, which would otherwise run on and decline a run
    // that was just revived.
    SetShown(gameOverPanel, false);
    GameController::OnReviveUsed();
}

// Also called by GameOverRoutine when the time is up, so a press and a timeout end the run in the
// same way.
void UIController::NoThanksButton() {
    SetShown(gameOverPanel, false);
    GameController::OnGameOverPanelClosed();
}

void UIController::OnMenuHiden() {
    // The menu that waits for a tap stays, whatever hide ended.
    if (!GameController::WaitingForTap()) SetShown(menuPanel, false);
}

void UIController::TapToPlayButton() {
    GameController::OnTapPerformed();
}

void UIController::SettingsButton() {
    SetShown(settingsPanel, true);
}

void UIController::CloseSettinsPanel() {
    SetShown(settingsPanel, false);
}

// Only asks the question; ConfirmQuitButton is what requests the quit.
void UIController::QuitButton() {
    SetShown(quitPanel, true);
}

void UIController::ConfirmQuitButton() {
    Engine::Current().RequestQuit();
}

void UIController::CancelQuitButton() {
    SetShown(quitPanel, false);
}

void UIController::SoundToggle() {
    // ToggleVolume returns the state it has just set, so the icon and the volume change together.
    SetAlpha(soundImage, SwitchAlpha(ToggleVolume(Audio::SoundVolume(), &Audio::SetSoundVolume)));
}

void UIController::MusicToggle() {
    SetAlpha(musicImage, SwitchAlpha(ToggleVolume(Audio::MusicVolume(), &Audio::SetMusicVolume)));
}

void UIController::VibroToggle() {
    const bool on = !GameSettings::GetBool(VIBRATION_KEY);
    GameSettings::SetBool(VIBRATION_KEY, on);
    SetAlpha(vibroImage, SwitchAlpha(on));
}

void UIController::FirstLevelButton() {
    GameController::LoadFirstLevel();
}

void UIController::PrevLevelButton() {
    GameController::LoadPrevLevel();
}

void UIController::NextLevelButton() {
    GameController::LoadNextLevel();
}

void UIController::ChangeColorButton() {
    GameController::ChangeColorPreset();
}

void UIController::NextStageButton() {
    GameController::SkipFirstStage();
}

void TapToPlayButton::OnPointerDown(const PointerEventData& /*eventData*/) {
    GameController::OnTapPerformed();
}

void AudioToggleButton::Start() {
    // The state is not stored but worked out from the volumes, with music tested first.
    if (IsFullVolume(Audio::MusicVolume())) {
        state = State::SoundsOn;
    } else if (IsFullVolume(Audio::SoundVolume())) {
        state = State::MusicOff;
    } else {
        state = State::AudioOff;
    }
    ShowState();
}

// Goes round from SoundsOn to MusicOff to AudioOff and back. Each step sets only what differs from
// the state before: the music goes first, then the sounds, and the last step brings both back.
void AudioToggleButton::SwitchState() {
    switch (state) {
        case State::SoundsOn:
            Audio::SetMusicVolume(0);
            state = State::MusicOff;
            break;
        case State::MusicOff:
            Audio::SetSoundVolume(0);
            state = State::AudioOff;
            break;
        case State::AudioOff:
            Audio::SetMusicVolume(1);
            Audio::SetSoundVolume(1);
            state = State::SoundsOn;
            break;
    }
    ShowState();
}

void AudioToggleButton::ShowState() {
    if (graphic == nullptr) return;
    switch (state) {
        case State::SoundsOn:
            graphic->SetSprite(soundsOnIcon);
            graphic->SetColor(activeColor);
            break;
        case State::MusicOff:
            graphic->SetSprite(musicOffIcon);
            graphic->SetColor(activeColor);
            break;
        case State::AudioOff:
            graphic->SetSprite(audioOffIcon);
            graphic->SetColor(disableColor);
            break;
    }
}

std::string_view ToString(AudioToggleButton::State state) {
    switch (state) {
        case AudioToggleButton::State::SoundsOn:
            return "SoundsOn";
        case AudioToggleButton::State::MusicOff:
            return "MusicOff";
        case AudioToggleButton::State::AudioOff:
            return "AudioOff";
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "?";
}

void VibrationToggleButton::Start() {
    isActive = GameSettings::GetBool(VIBRATION_KEY);
    ShowState();
}

void VibrationToggleButton::SwitchState() {
    isActive = !isActive;
    // The same key that UIController::VibroToggle writes, so both controls change one setting.
    GameSettings::SetBool(VIBRATION_KEY, isActive);
    ShowState();
}

void VibrationToggleButton::ShowState() {
    if (graphic != nullptr) graphic->SetColor(isActive ? activeColor : disableColor);
}

void UIRotate::Awake() {
    rect = &transform();
}

void UIRotate::Update() {
    // Scaled by the frame's time, so the turning speed does not depend on the frame rate.
    const Quaternion turn = Quaternion::AngleAxis(speed * Time::DeltaTime(), Vector3::Forward());
    // Normalised every frame, because rounding in the repeated products would slowly pull the
    // quaternion away from unit length.
    rect->SetLocalRotation((rect->LocalRotation() * turn).Normalized());
}

void AnimationCalbackHandler::Awake() {
    // The message's text is ignored; its arrival alone invokes the callback.
    RegisterMessage(std::string(EVENT_NAME), [this](std::string_view) { AnimationCallback(); });
}

void AnimationCalbackHandler::AnimationCallback() {
    callback.Invoke();
}

void DelayedObjectDisabler::OnEnable() {
    // Numbers this activation so that an outdated call does nothing. With a delay of 2 seconds, an
    // object enabled at 0 and again at 1.5 ignores the call due at 2, whose number is 1 while the
    // counter is 2, and goes off at 3.5.
    const int activation = ++_activations;
    DelayedCalls::Schedule(
        delay,
        [this, activation] {
            if (activation == _activations) gameObject().SetActive(false);
        },
        this);
}

void Initialiser::Awake() {
    // Runs in list order, so an asset that needs another one initialised must stand after it.
    for (IInitializable* asset : m_InitObjects)
        if (asset != nullptr) asset->Init();
    // The work is done once, so only this component is removed, not the object it sits on.
    Destroy(this);
}
