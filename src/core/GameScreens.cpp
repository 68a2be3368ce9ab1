#include "core/GameScreens.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/PauseMenu.h"
#include "core/SwallowCue.h"
#include "core/UIController.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"

namespace {

std::string Word(std::string_view key) {
    return Localization::Word(key);
}

// The least room, in canvas units, that every screen keeps: the width of a portrait phone's design, and the
// height the tallest card needs with a margin. A tall phone gets more height, a landscape window more width.
constexpr Vector2 REFERENCE_RESOLUTION{1080, 1280};
constexpr float MENU_SLIDE = 260.0f;  // canvas units the menu sinks while it fades
constexpr float PANEL_FADE_SECONDS = 0.25f;
constexpr Vector2 TAP_HINT_SIZE{640, 220};  // two lines, for the languages that need them

constexpr Color TEXT = Color::White();
constexpr Color INK = Color::FromHex(0x1F2A44);  // for words straight on the ground, light in every preset
constexpr Color HINT_RIM{1, 1, 1, 0.8f};
constexpr Color DIM{0.04f, 0.05f, 0.12f, 0.65f};
constexpr Color TRACK{1, 1, 1, 0.3f};
constexpr Color BAR_TRACK{0.04f, 0.05f, 0.12f, 0.25f};  // dark, so that it shows over light ground too
constexpr Color ORANGE = Color::FromHex(0xFF8A00);
constexpr Color BLUE = Color::FromHex(0x2F80ED);
constexpr Color GREEN = Color::FromHex(0x2ECC71);
constexpr Color YELLOW = Color::FromHex(0xFFC107);
constexpr Color PURPLE = Color::FromHex(0x8E44EC);
constexpr Color PINK = Color::FromHex(0xFF3F80);
constexpr Color TEAL = Color::FromHex(0x00B8A9);
constexpr Color INDIGO = Color::FromHex(0x4B3BD6);
constexpr Color SOCIAL_BLUE = Color::FromHex(0x1877F2);
constexpr Color CLEAR = Color::Clear();

// The pictures are names for the artwork to come; until then each is the same white pixel, tinted.
class Pictures {
public:
    Pictures() {
        auto pixel = std::make_shared<Texture2D>(1, 1);
        pixel->SetPixel(0, 0, Color::White());
        _pixel = std::move(pixel);
    }
    std::shared_ptr<const Sprite> Get(std::string name) const {
        return std::make_shared<const Sprite>(Sprite{std::move(name), _pixel, Rect(0, 0, 1, 1)});
    }

private:
    std::shared_ptr<const Texture2D> _pixel;
};

// A button's caption that follows whether it can be pressed.
class LockedCaption : public Copyable<LockedCaption> {
public:
    Ref<Button> button;
    Ref<Text> label;
    std::string unlocked, locked;

    void Update() override {
        const Button* b = button.Get();
        Text* text = label.Get();
        if (b == nullptr || text == nullptr) return;
        const std::string& wanted = b->Interactable() ? unlocked : locked;
        if (text->GetText() != wanted) text->SetText(wanted);
    }
};

// Builds elements under one canvas and binds their buttons to one UIController.
class ScreenBuilder {
public:
    explicit ScreenBuilder(UIController& controller) : _controller(controller) {}

    GameObject* Element(std::string name, GameObject& parent, const Placement& placement) const {
        return CreateElement(std::move(name), parent, placement);
    }

    // Images take presses only where they must: buttons, the tap area and the panels' backdrops.
    Image* AddImage(GameObject& object, std::string picture, Color color, bool takesPresses = false) const {
        auto* image = object.AddComponent<Image>();
        image->SetSprite(_pictures.Get(std::move(picture)));
        image->SetColor(color);
        image->SetRaycastTarget(takesPresses);
        return image;
    }

    Image* Picture(std::string name, GameObject& parent, const Placement& placement, std::string picture,
                   Color color) const {
        return AddImage(*Element(std::move(name), parent, placement), std::move(picture), color);
    }

    Text* Label(std::string name, GameObject& parent, const Placement& placement, std::string_view text,
                int fontSize) const {
        return CreateLabel(std::move(name), parent, placement, text, fontSize, TEXT);
    }

    // A full-screen panel whose dimmed backdrop keeps presses from reaching what lies below.
    GameObject* Panel(std::string name, GameObject& parent) const {
        GameObject* panel = Element(std::move(name), parent, Fill());
        AddImage(*panel, "ui/dim", DIM, true);
        return panel;
    }

    // Lets keys and pads answer the panel's buttons; back does what onBack does.
    FocusGroup* Focus(GameObject& panel, Button* firstSelected, void (UIController::*onBack)()) const {
        auto* focus = panel.AddComponent<FocusGroup>();
        focus->firstSelected = firstSelected;
        focus->onBack.Bind(_controller, onBack);
        return focus;
    }

    // Without onClick the caller binds the press.
    Button* AddButton(std::string name, GameObject& parent, const Placement& placement, Color color,
                      std::string_view label, int fontSize, void (UIController::*onClick)()) const {
        GameObject* object = Element(name, parent, placement);
        AddImage(*object, "ui/button_rounded", color, true);
        auto* button = object->AddComponent<Button>();
        if (onClick != nullptr) button->onClick.Bind(_controller, onClick);
        // A little room either side, so that a caption shrunk to fit does not touch the edges.
        if (!label.empty()) Label(name + "Label", *object, {{0, 0}, {1, 1}, {}, {-24, 0}}, label, fontSize);
        return button;
    }

    // A settings row: its name on the left, the switch's icon on the right.
    Button* SwitchRow(std::string name, GameObject& parent, float y, std::string_view label, std::string icon,
                      void (UIController::*onClick)(), GameObject*& row, Image*& iconImage) const {
        row = Element(name, parent, Centered({0, y}, {620, 150}));
        Label(name + "Label", *row, {{0, 0}, {0.7f, 1}, {}, {}}, label, 60);
        Button* button =
            AddButton(name + "Switch", *row, At({1, 0.5f}, {-75, 0}, {130, 130}), TEXT, {}, 0, onClick);
        iconImage = button->gameObject().GetComponent<Image>();
        iconImage->SetSprite(_pictures.Get(std::move(icon)));
        return button;
    }

private:
    UIController& _controller;
    Pictures _pictures;
};

// The top strip that stays through play: level numbers either side of the two stage bars.
void BuildHeader(const ScreenBuilder& ui, GameObject& root, UIController& controller) {
    GameObject* header = ui.Element("Header", root, {{0, 1}, {1, 1}, {0, -60}, {0, 150}, {0.5f, 1}});
    constexpr Vector2 BADGE{130, 130};
    Image* current =
        ui.Picture("CurrentLevel", *header, At({0, 0.5f}, {130, 0}, BADGE), "ui/badge_rounded", ORANGE);
    controller.currentLevelText = ui.Label("CurrentLevelText", current->gameObject(), Fill(), "1", 64);
    Image* next = ui.Picture("NextLevel", *header, At({1, 0.5f}, {-130, 0}, BADGE), "ui/badge_rounded", BLUE);
    controller.nextLevelText = ui.Label("NextLevelText", next->gameObject(), Fill(), "2", 64);

    // Each bar fills its half of the strip between the badges, however wide the screen.
    auto bar = [&](std::string name, float anchorX, float x) {
        const Placement half{{anchorX, 0.5f}, {anchorX + 0.5f, 0.5f}, {x, 0}, {-220, 44}};
        Image* track = ui.Picture(name, *header, half, "ui/bar_rounded", BAR_TRACK);
        Image* fill = ui.Picture(name + "Fill", track->gameObject(), Fill(), "ui/bar_rounded", YELLOW);
        fill->SetFillMethod(FillMethod::Horizontal);
        fill->SetFillOrigin(0);
        fill->SetFillAmount(0);
        // How far, in numbers, over the middle of the bar.
        Text* count = ui.Label(name + "Count", track->gameObject(), Fill(), "", 34);
        count->SetColor(INK);
        return std::pair{fill, count};
    };
    std::tie(controller.firstStageFillImage, controller.firstStageCountText) = bar("FirstStageBar", 0, 100);
    std::tie(controller.secondStageFillImage, controller.secondStageCountText) =
        bar("SecondStageBar", 0.5f, -100);
}

// Everything the hide animation moves, with the colours it fades from.
struct MenuPose {
    Ref<RectTransform> rect;
    std::vector<std::pair<Ref<Graphic>, Color>> graphics;

    void Apply(float hidden) const {
        const float eased = hidden * hidden;  // slow at first, then away
        if (RectTransform* r = rect.Get()) r->SetAnchoredPosition({0, -MENU_SLIDE * eased});
        for (const auto& [graphic, color] : graphics) {
            if (Graphic* g = graphic.Get()) {
                Color faded = color;
                faded.a *= 1.0f - eased;
                g->SetColor(faded);
            }
        }
    }
};

// A panel fades in whenever it is shown, its backdrop and every graphic on it from clear to its own colour,
// except those whose colour the controller changes while the panel is up (the switches' icons).
void AnimateEntrance(GameObject& panel, const std::vector<const Graphic*>& keep = {}) {
    auto pose = std::make_shared<std::vector<std::pair<Ref<Graphic>, Color>>>();
    for (Graphic* graphic : panel.GetComponentsInChildren<Graphic>(true))
        if (std::find(keep.begin(), keep.end(), graphic) == keep.end())
            pose->emplace_back(graphic, graphic->GetColor());
    auto* animator = panel.AddComponent<Animator>();
    animator->SetDefaultClip({"Entrance",
                              PANEL_FADE_SECONDS,
                              false,
                              [pose](Animator&, float t) {
                                  const float eased = 1 - (1 - t) * (1 - t);  // quick at first, then settling
                                  for (const auto& [graphic, color] : *pose) {
                                      if (Graphic* g = graphic.Get()) {
                                          Color faded = color;
                                          faded.a *= eased;
                                          g->SetColor(faded);
                                      }
                                  }
                              },
                              {}});
}

void AnimateMenu(GameObject& menu, UIController& controller, float hideSeconds) {
    auto pose = std::make_shared<MenuPose>();
    pose->rect = menu.GetComponent<RectTransform>();
    for (Graphic* graphic : menu.GetComponentsInChildren<Graphic>(true))
        pose->graphics.emplace_back(graphic, graphic->GetColor());

    auto* animator = menu.AddComponent<Animator>();
    // Becoming visible again starts the default clip, which puts the menu back in place.
    animator->SetDefaultClip({"Shown", 0, false, [pose](Animator&, float) { pose->Apply(0); }, {}});
    animator->AddTrigger("Hide", {"Hide", hideSeconds, false, [pose](Animator&, float t) { pose->Apply(t); },
                                  std::string(AnimationCalbackHandler::EVENT_NAME)});
    controller.menuPanelAnimator = animator;

    auto* relay = menu.AddComponent<AnimationCalbackHandler>();
    relay->callback.Bind(controller, &UIController::OnMenuHiden);
}

// Under the header, clear of the hole and the hint at the bottom of the ground.
void BuildDeveloperRow(const ScreenBuilder& ui, GameObject& menu, ScreensLayout& layout) {
    struct LevelButton {
        const char* name;
        const char* word;  // the caption's localisation key
        Color color;
        void (UIController::*onClick)();
        Button* ScreensLayout::*slot;
    };
    const LevelButton levelButtons[] = {
        {"FirstLevelButton", "dev.first", PURPLE, &UIController::FirstLevelButton,
         &ScreensLayout::firstLevelButton},
        {"PrevLevelButton", "dev.prev", PURPLE, &UIController::PrevLevelButton,
         &ScreensLayout::prevLevelButton},
        {"NextLevelButton", "dev.next", PURPLE, &UIController::NextLevelButton,
         &ScreensLayout::nextLevelButton},
        {"ChangeColorButton", "dev.color", PINK, &UIController::ChangeColorButton,
         &ScreensLayout::changeColorButton},
        {"NextStageButton", "dev.skip", TEAL, &UIController::NextStageButton,
         &ScreensLayout::nextStageButton},
    };
    // The reference width at most, each button an equal share of it; every screen has that width.
    GameObject* row =
        ui.Element("DeveloperRow", menu, At({0.5f, 1}, {0, -430}, {REFERENCE_RESOLUTION.x - 40, 110}));
    const float share = 1.0f / static_cast<float>(std::size(levelButtons));
    for (size_t i = 0; i < std::size(levelButtons); ++i) {
        const LevelButton& b = levelButtons[i];
        const float left = share * static_cast<float>(i);
        layout.*b.slot = ui.AddButton(b.name, *row, {{left, 0}, {left + share, 1}, {}, {-20, 0}}, b.color,
                                      Word(b.word), 36, b.onClick);
    }
}

void BuildMenu(const ScreenBuilder& ui, GameObject& root, UIController& controller,
               const ScreensSettings& settings, ScreensLayout& layout) {
    GameObject* menu = ui.Element("MenuPanel", root, Fill());
    controller.menuPanel = menu;

    // Below the buttons, so that a press anywhere else on the menu starts the level.
    layout.tapArea = ui.Element("TapArea", *menu, Fill());
    ui.AddImage(*layout.tapArea, "ui/dim", CLEAR, true);
    layout.tapArea->AddComponent<TapToPlayButton>();
    // Above the hole's start, which sits near the bottom edge in every screen shape.
    // No wider than the playground is drawn at that height, on a phone or in a wide window, so that a long
    // translation breaks or shrinks rather than runs over its rim; a light rim keeps it readable on the
    // darker presets' ground.
    Text* hint = ui.Label("TapHint", *menu, {{0.5f, 0.36f}, {0.5f, 0.36f}, {}, TAP_HINT_SIZE},
                          Word("menu.tap_to_play"), 84);
    hint->SetColor(INK);
    hint->SetOutline(HINT_RIM);

    layout.settingsButton = ui.AddButton("SettingsButton", *menu, At({1, 1}, {-170, -300}, {260, 110}),
                                         INDIGO, {}, 0, &UIController::SettingsButton);
    // A gear before the word.
    ui.Picture("SettingsIcon", layout.settingsButton->gameObject(), At({0, 0.5f}, {52, 0}, {68, 68}),
               "ui/icon_settings", TEXT);
    ui.Label("SettingsButtonLabel", layout.settingsButton->gameObject(), {{0, 0}, {1, 1}, {40, 0}, {-104, 0}},
             Word("menu.settings"), 36);
    controller.settingsButtonObj = &layout.settingsButton->gameObject();
    // Opposite the settings; what a press does is the social login's business, bound with the scene.
    layout.socialLogin = ui.Element("SocialLogin", *menu, At({0, 1}, {170, -300}, {260, 110}));
    layout.socialLoginButton = ui.AddButton("SocialLoginButton", *layout.socialLogin, Fill(), SOCIAL_BLUE,
                                            Word("menu.log_in"), 40, nullptr);

    if (settings.developerRow) BuildDeveloperRow(ui, *menu, layout);

    // Nothing focused at first: confirm is the tap that starts the level, back asks whether to quit. The
    // direction keys steer here, so only Tab reaches the buttons, and back leaves them.
    FocusGroup* menuFocus = ui.Focus(*menu, nullptr, &UIController::QuitButton);
    menuFocus->onConfirm.Bind(controller, &UIController::TapToPlayButton);
    menuFocus->steersWithKeys = true;

    AnimateMenu(*menu, controller, settings.menuHideSeconds);
}

void BuildLevelCompleted(const ScreenBuilder& ui, GameObject& root, UIController& controller,
                         const ScreensSettings& settings) {
    GameObject* panel = ui.Panel("LevelCompletedPanel", root);
    Image* rays =
        ui.Picture("Rays", *panel, Centered({0, 160}, {820, 820}), "ui/rays", {1, 0.85f, 0.3f, 0.3f});
    rays->gameObject().AddComponent<UIRotate>();
    // As wide as the screen allows, so that tall narrow screens do not cut it off.
    ui.Label("Title", *panel, {{0, 0.5f}, {1, 0.5f}, {0, 160}, {-80, 180}}, Word("level.completed"), 96);
    AnimateEntrance(*panel);
    panel->SetActive(false);
    controller.levelCompletedPanel = panel;

    // A sibling above the panel, so that it lives on its own clock whatever the panel does.
    GameObject* celebration = ui.Element("Celebration", root, Fill());
    const Color confettiColors[] = {ORANGE, PINK, YELLOW, TEAL, GREEN, PURPLE, BLUE};
    const Vector2 confettiSpots[] = {{-380, 520},  {-150, 620}, {120, 540}, {360, 600},
                                     {-300, -180}, {80, -260},  {330, -120}};
    for (size_t i = 0; i < std::size(confettiSpots); ++i) {
        Image* piece = ui.Picture("Confetti" + std::to_string(i), *celebration,
                                  Centered(confettiSpots[i], {44, 26}), "ui/confetti", confettiColors[i]);
        piece->gameObject().transform().SetLocalEulerAngles({0, 0, 25.0f * static_cast<float>(i)});
    }
    celebration->AddComponent<DelayedObjectDisabler>()->delay = settings.celebrationSeconds;
    celebration->SetActive(false);
    controller.levelCompletedParticle = celebration;
}

void BuildGameOver(const ScreenBuilder& ui, GameObject& root, UIController& controller,
                   ScreensLayout& layout) {
    GameObject* panel = ui.Panel("GameOverPanel", root);
    GameObject* card =
        &ui.Picture("Card", *panel, Centered({0, 0}, {860, 1120}), "ui/panel_rounded", INDIGO)->gameObject();
    ui.Label("Title", *card, Centered({0, 440}, {800, 130}), Word("gameover.title"), 96);
    controller.gameOverStageText = ui.Label("StageText", *card, Centered({0, 330}, {800, 90}), "", 56);

    constexpr Vector2 RING{380, 380};
    ui.Picture("CountDownTrack", *card, Centered({0, 50}, RING), "ui/ring", TRACK);
    Image* ring = ui.Picture("CountDownRing", *card, Centered({0, 50}, RING), "ui/ring", YELLOW);
    ring->SetFillMethod(FillMethod::Radial360);
    ring->SetFillOrigin(2);  // from the top
    ring->SetFillClockwise(true);
    controller.countDownFillImage = ring;
    controller.countDownText = ui.Label("CountDownText", *card, Centered({0, 50}, RING), "", 160);

    layout.continueButton = ui.AddButton("ContinueButton", *card, Centered({0, -260}, {640, 160}), GREEN,
                                         Word("gameover.continue"), 64, &UIController::ContinueButton);
    controller.continueButton = layout.continueButton;
    // Locked, the button says why, so that it never reads as a press that failed.
    auto* caption = layout.continueButton->gameObject().AddComponent<LockedCaption>();
    caption->button = layout.continueButton;
    caption->label = layout.continueButton->gameObject().GetComponentInChildren<Text>(true);
    caption->unlocked = Word("gameover.continue");
    caption->locked = Word("gameover.video_loading");
    layout.noThanksButton = ui.AddButton("NoThanksButton", *card, Centered({0, -430}, {440, 110}), CLEAR,
                                         Word("gameover.no_thanks"), 48, &UIController::NoThanksButton);
    ui.Focus(*panel, layout.continueButton, &UIController::NoThanksButton);
    AnimateEntrance(*panel);
    panel->SetActive(false);
    controller.gameOverPanel = panel;
}

void BuildSettings(const ScreenBuilder& ui, GameObject& root, UIController& controller,
                   ScreensLayout& layout) {
    GameObject* panel = ui.Panel("SettingsPanel", root);
    GameObject* card =
        &ui.Picture("Card", *panel, Centered({0, 0}, {800, 980}), "ui/panel_rounded", BLUE)->gameObject();
    ui.Label("Title", *card, Centered({0, 380}, {700, 120}), Word("settings.title"), 84);
    layout.soundButton =
        ui.SwitchRow("SoundRow", *card, 190, Word("settings.sound"), "ui/icon_sound",
                     &UIController::SoundToggle, controller.soundPanel, controller.soundImage);
    layout.musicButton =
        ui.SwitchRow("MusicRow", *card, 20, Word("settings.music"), "ui/icon_music",
                     &UIController::MusicToggle, controller.musicPanel, controller.musicImage);
    layout.vibrationButton =
        ui.SwitchRow("VibrationRow", *card, -150, Word("settings.vibration"), "ui/icon_vibration",
                     &UIController::VibroToggle, controller.vibrationPanel, controller.vibroImage);
    layout.closeSettingsButton = ui.AddButton("CloseButton", *card, Centered({0, -370}, {420, 130}), ORANGE,
                                              Word("settings.close"), 56, &UIController::CloseSettinsPanel);
    ui.Focus(*panel, layout.closeSettingsButton, &UIController::CloseSettinsPanel);
    AnimateEntrance(*panel, {controller.soundImage, controller.musicImage, controller.vibroImage});
    panel->SetActive(false);
    controller.settingsPanel = panel;
}

// Drawn under the quit question, which its second button asks.
void BuildPause(const ScreenBuilder& ui, GameObject& root, ScreensLayout& layout) {
    GameObject* panel = ui.Panel("PausePanel", root);
    GameObject* card =
        &ui.Picture("Card", *panel, Centered({0, 0}, {800, 620}), "ui/panel_rounded", INDIGO)->gameObject();
    ui.Label("Title", *card, Centered({0, 200}, {700, 120}), Word("pause.title"), 84);
    layout.resumeButton = ui.AddButton("ResumeButton", *card, Centered({0, 20}, {560, 140}), GREEN,
                                       Word("pause.resume"), 60, nullptr);
    layout.pauseQuitButton = ui.AddButton("QuitButton", *card, Centered({0, -180}, {560, 120}), ORANGE,
                                          Word("quit.title"), 44, &UIController::QuitButton);
    auto* pause = root.AddComponent<PauseMenu>();
    pause->pausePanel = panel;
    layout.resumeButton->onClick.Bind(*pause, &PauseMenu::Resume);
    auto* focus = panel->AddComponent<FocusGroup>();
    focus->firstSelected = layout.resumeButton;
    focus->onBack.Bind(*pause, &PauseMenu::Resume);
    // No entrance: the animators run on game time, which the pause stops.
    panel->SetActive(false);
    layout.pauseMenu = pause;
}

void BuildQuit(const ScreenBuilder& ui, GameObject& root, UIController& controller, ScreensLayout& layout) {
    GameObject* panel = ui.Panel("QuitPanel", root);
    GameObject* card =
        &ui.Picture("Card", *panel, Centered({0, 0}, {800, 560}), "ui/panel_rounded", INDIGO)->gameObject();
    ui.Label("Title", *card, Centered({0, 150}, {700, 120}), Word("quit.title"), 72);
    layout.quitYesButton = ui.AddButton("YesButton", *card, Centered({-180, -120}, {300, 130}), ORANGE,
                                        Word("quit.yes"), 56, &UIController::ConfirmQuitButton);
    layout.quitNoButton = ui.AddButton("NoButton", *card, Centered({180, -120}, {300, 130}), GREEN,
                                       Word("quit.no"), 56, &UIController::CancelQuitButton);
    // Staying is the safe answer, and a second Esc keeps playing.
    ui.Focus(*panel, layout.quitNoButton, &UIController::CancelQuitButton);
    AnimateEntrance(*panel);
    panel->SetActive(false);
    controller.quitPanel = panel;
}

}  // namespace

// The "+1" and the sparks of a swallowed item, above the screens' panels but below the celebration.
void BuildSwallowCues(const ScreenBuilder& ui, GameObject& root) {
    GameObject* holder = ui.Element("SwallowCues", root, Fill());
    auto* cues = holder->AddComponent<SwallowCue>();
    for (int k = 0; k < SwallowCue::CUES; ++k) {
        SwallowCue::Cue& cue = cues->cues[static_cast<size_t>(k)];
        GameObject* anchor = ui.Element("Cue" + std::to_string(k), *holder, Centered({}, {}));
        cue.root = anchor;
        // Warm colours, which stand out on the light ground of every preset.
        Text* label = ui.Label("Plus", *anchor, Centered({}, {240, 110}), "+1", 84);
        label->SetColor(ORANGE);
        cue.label = label->gameObject().GetComponent<RectTransform>();
        cue.graphics[0] = label;
        cue.colors[0] = ORANGE;
        for (int i = 0; i < SwallowCue::SPARKS; ++i) {
            const Color color = i % 2 == 0 ? YELLOW : PINK;
            Image* spark = ui.Picture("Spark" + std::to_string(i), *anchor, Centered({}, {22, 22}),
                                      "ui/spark_rounded", color);
            cue.sparks[static_cast<size_t>(i)] = spark->gameObject().GetComponent<RectTransform>();
            cue.graphics[static_cast<size_t>(i) + 1] = spark;
            cue.colors[static_cast<size_t>(i) + 1] = color;
        }
        anchor->SetActive(false);
    }
}

ScreensLayout BuildGameScreens(const ScreensSettings& settings) {
    ScreensLayout layout;
    // Built switched off, so that no component wakes up before its references are wired.
    layout.root = GameObject::Create("GameScreens");
    layout.root->SetActive(false);
    auto* canvas = layout.root->AddComponent<Canvas>();
    canvas->SetSortingOrder(settings.sortingOrder);
    auto* scaler = layout.root->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(REFERENCE_RESOLUTION);
    // The reference area fits on every screen, so a landscape window shows the cards whole, with room at
    // the sides, rather than cut off at the top and bottom.
    scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);

    UIController& controller = *layout.root->AddComponent<UIController>();
    layout.controller = &controller;
    controller.audioSettings = settings.audioSettings;

    const ScreenBuilder ui(controller);
    // Sibling order is drawing order: later panels cover earlier ones.
    BuildHeader(ui, *layout.root, controller);
    BuildMenu(ui, *layout.root, controller, settings, layout);
    BuildLevelCompleted(ui, *layout.root, controller, settings);
    BuildSwallowCues(ui, *layout.root);
    BuildGameOver(ui, *layout.root, controller, layout);
    BuildSettings(ui, *layout.root, controller, layout);
    BuildPause(ui, *layout.root, layout);
    BuildQuit(ui, *layout.root, controller, layout);

    layout.root->SetActive(true);
    return layout;
}
