/*
 * Builds the progress panels, buttons and labels in code and keeps them in step with the player's
 * records. BuildProgressScreens makes one canvas carrying both the ProgressScreens and the
 * ProgressTracker component, hangs some widgets on the game's own panels, and switches the canvas
 * on last. Buttons call back into ProgressScreens, which reads and changes the records, hands
 * level starts to the tracker, and then repaints. The map and skins panels are built once and
 * refreshed just before they are shown. The records, the content and the tracker are shared by raw
 * pointer, so they have to outlive the widgets.
 */
#include "progress/ProgressScreens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameController.h"
#include "core/UIController.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/HoleSkinView.h"
#include "progress/ProgressTracker.h"
#include "progress/Widgets.h"

namespace {

using namespace Widgets;

std::string Word(std::string_view key) {
    return Localization::Word(key);
}

// Serves both for the player's total and for the price on a locked skin, so the two read alike.
std::string StarsTotal(int stars) {
    return Localization::Format("progress.stars_total", {std::to_string(stars)});
}

void BuildMenuButtons(ProgressScreens& screens, const ProgressSettings& settings) {
    GameObject& menu = *settings.screens->controller->menuPanel;
    // Under the settings and login buttons (and the developer row), clear of the middle of the screen,
    // where a press starts the level.
    const float y = settings.developerRow ? -560.0f : -430.0f;
    GameObject* row = CreateElement("ProgressRow", menu, At({0.5f, 1}, {0, y}, {990, 110}));
    auto third = [](int i) {
        // The division has to be in floats, or the first two thirds would both start at 0.
        // third(1) spans 1/3 to 2/3 of the 990 wide row, which is 330, and the size of -20 narrows
        // it to 310 to leave a gap.
        const float left = static_cast<float>(i) / 3;
        return Placement{{left, 0}, {left + 1.0f / 3, 1}, {}, {-20, 0}};
    };
    screens.levelsButton = AddButton("LevelsButton", *row, third(0), ORANGE, Word("progress.levels"), 40,
                                     [&screens] { screens.OpenMap(); });
    screens.skinsButton = AddButton("SkinsButton", *row, third(1), TEAL, Word("progress.skins"), 40,
                                    [&screens] { screens.OpenSkins(); });
    screens.dailyButton = AddButton("DailyButton", *row, third(2), PINK, Word("progress.daily"), 40,
                                    [&screens] { screens.tracker->PlayDaily(); });
}

// Under the level header while the daily level is played, so that its numbers are not taken for the level.
void BuildDailyTag(ProgressTracker& tracker, GameObject& canvas) {
    Image* tag =
        AddPicture("DailyTag", canvas, At({0.5f, 1}, {0, -200}, {520, 80}), "ui/badge_rounded", PINK);
    tracker.dailyTag = &tag->gameObject();
    tracker.dailyTagText = CreateLabel("DailyTagText", tag->gameObject(), Fill(), "", 40, TEXT);
    // Hidden until ProgressTracker::PlayDaily writes the date into it and shows it; EndDaily hides
    // it again.
    tag->gameObject().SetActive(false);
}

// Lays out one button per level, but leaves stars, colours and locks to RefreshMap. With no levels
// the card still gets its title and close button.
void BuildMap(ProgressScreens& screens, GameObject& canvas, int levels) {
    GameObject* panel = CreatePanel("LevelMapPanel", canvas);
    screens.mapPanel = panel;
    GameObject& card =
        AddPicture("Card", *panel, Centered({0, 0}, {980, 1200}), "ui/panel_rounded", CARD)->gameObject();
    CreateLabel("Title", card, Centered({0, 520}, {560, 110}), Word("progress.map_title"), 72, TEXT);
    // The ring and the dot are a small picture of the chosen skin. Their colour here is a
    // placeholder until ShowSkin tints them.
    screens.mapSkinMain = AddPicture("Skin", card, Centered({-390, 520}, {100, 100}), "ui/ring", TEXT);
    screens.mapSkinAccent =
        AddPicture("SkinAccent", card, Centered({-390, 520}, {44, 44}), "ui/dot_rounded", TEXT);
    screens.mapStarsText = CreateLabel("Stars", card, Centered({340, 520}, {260, 80}), "", 44, GOLD);

    constexpr int COLUMNS = 6;
    // Rounds up, so 13 levels take (13 + 5) / 6 = 3 rows. The minimum of 1 keeps the division
    // below from dividing by zero when there are no levels.
    const int rows = std::max(1, (levels + COLUMNS - 1) / COLUMNS);
    // The rows share 840 units, from 400 down to -440, just above the close button's top edge at
    // -450. Five rows keep the full 160, while ten rows shrink to 84 each.
    const float cell = std::min(160.0f, 840.0f / static_cast<float>(rows));
    for (int level = 1; level <= levels; ++level) {
        const int i = level - 1;
        // Columns are centred on the card: column 0 lies at -2.5 * 150 = -375 and column 5 at 375.
        // With cells of 160, level 8 has i = 7, so column 1 and row 1, which puts it at x = -225
        // and y = 400 - 80 - 160 = 160.
        const float x = (static_cast<float>(i % COLUMNS) - (COLUMNS - 1) / 2.0f) * 150.0f;
        const float y = 400.0f - cell / 2 - static_cast<float>(i / COLUMNS) * cell;
        ProgressScreens::LevelCell c;
        // The level is captured by value, because the loop variable is gone by the time of a
        // press. The button is 14 smaller than its cell both ways, 136 of 150 across and cell - 14
        // down.
        c.button = AddButton("Level" + std::to_string(level), card, Centered({x, y}, {136, cell - 14}),
                             ORANGE, {}, 0, [&screens, level] { screens.PlayFromMap(level); });
        CreateLabel("Number", c.button->gameObject(), {{0, 0.35f}, {1, 1}, {}, {}}, std::to_string(level),
                    static_cast<int>(cell * 0.32f), TEXT);
        c.stars = AddStars("Stars", c.button->gameObject(), {{0, 0}, {1, 0.4f}, {}, {}}, cell * 0.17f);
        // Pushed in level order without gaps, since RefreshMap takes index + 1 as the level
        // number.
        screens.levelCells.push_back(c);
    }
    screens.closeMapButton = AddButton("CloseButton", card, Centered({0, -510}, {420, 120}), ORANGE,
                                       Word("progress.close"), 52, [&screens] { screens.CloseMap(); });
    // Back does the same as the close button. RefreshMap looks this component up on the panel to
    // set the first focus.
    auto* focus = panel->AddComponent<FocusGroup>();
    focus->onBack.Bind([&screens] { screens.CloseMap(); });
}

// Makes one cell per skin in the content's order. That order is a contract: the index in a cell's
// handler and in RefreshSkins is used directly on content.skins.
void BuildSkins(ProgressScreens& screens, GameObject& canvas, const ProgressContent& content) {
    GameObject* panel = CreatePanel("SkinsPanel", canvas);
    screens.skinsPanel = panel;
    GameObject& card =
        AddPicture("Card", *panel, Centered({0, 0}, {980, 1100}), "ui/panel_rounded", CARD)->gameObject();
    CreateLabel("Title", card, Centered({0, 460}, {560, 110}), Word("progress.skins_title"), 72, TEXT);
    screens.skinsStarsText = CreateLabel("Stars", card, Centered({0, 370}, {600, 70}), "", 44, GOLD);
    constexpr int COLUMNS = 4;
    // Rounds up as on the map: 9 skins take (9 + 3) / 4 = 3 rows, and an empty list still counts
    // as one.
    const int rows = std::max(1, static_cast<int>((content.skins.size() + COLUMNS - 1) / COLUMNS));
    // Three rows get 220 each and two rows are capped at 290. The grid runs from 300 down to -360
    // at the lowest, which clears the close button's top edge at -380.
    const float cell = std::min(290.0f, 660.0f / static_cast<float>(rows));
    for (size_t i = 0; i < content.skins.size(); ++i) {
        const HoleSkin& skin = content.skins[i];
        const float x = (static_cast<float>(i % COLUMNS) - (COLUMNS - 1) / 2.0f) * 225.0f;
        const float y = 300.0f - cell / 2 - static_cast<float>(i / COLUMNS) * cell;
        ProgressScreens::SkinCell c;
        // The cell starts in the locked colour, and RefreshSkins sets the real state before the
        // panel is first shown. The index is captured by value for the same reason as the level on
        // the map.
        c.button = AddButton("Skin" + std::to_string(i), card, Centered({x, y}, {205, cell - 20}), LOCKED, {},
                             0, [&screens, i] { screens.ChooseSkin(i); });
        GameObject& b = c.button->gameObject();
        // The rim shrinks with the cell to leave room for the caption: 105.6 in a cell of 220, and
        // 130 instead of 139.2 in a cell of 290.
        const float ring = std::min(130.0f, cell * 0.48f);
        c.face = AddPicture("Rim", b, At({0.5f, 0.62f}, {}, {ring, ring}), "ui/ring", skin.main);
        AddPicture("Accent", b, At({0.5f, 0.62f}, {}, {ring * 0.42f, ring * 0.42f}), "ui/dot_rounded",
                   skin.accent);
        // RefreshSkins swaps this name for the stars needed while the skin is locked.
        c.caption = CreateLabel("Caption", b, {{0, 0}, {1, 0.3f}, {}, {-16, 0}}, skin.name, 32, TEXT);
        screens.skinCells.push_back(c);
    }
    screens.closeSkinsButton = AddButton("CloseButton", card, Centered({0, -440}, {420, 120}), ORANGE,
                                         Word("progress.close"), 52, [&screens] { screens.CloseSkins(); });
    auto* focus = panel->AddComponent<FocusGroup>();
    focus->onBack.Bind([&screens] { screens.CloseSkins(); });
}

// Below the settings card, so that the game's own rows keep their places.
void BuildGhostSwitch(ProgressScreens& screens, const ProgressSettings& settings) {
    GameObject& panel = *settings.screens->controller->settingsPanel;
    // The label is a space and not an empty string, because AddButton creates no Text for an empty
    // label and the lookup below would then have nothing to find. RefreshGhostLabel writes the
    // real words.
    screens.ghostButton = AddButton("GhostSwitch", panel, Centered({0, -570}, {460, 100}), TEAL, " ", 44,
                                    [&screens] { screens.ToggleGhost(); });
    screens.ghostLabel = screens.ghostButton->gameObject().GetComponentInChildren<Text>(true);
}

// Adds the widgets to the game's own panel and only stores them in the tracker, which fills them
// in when a level is completed. Three stars of 70 set 87.5 apart are 245 wide, so they fit the row
// of 300.
void BuildCompletedPanel(ProgressTracker& tracker, GameObject& panel) {
    // Below the corner radius of rounded shapes, so each star is a disc.
    tracker.starsRow = AddStars("Stars", panel, Centered({0, -10}, {300, 80}), 70);
    tracker.timeText =
        CreateLabel("ClearTime", panel, {{0, 0.5f}, {1, 0.5f}, {0, -170}, {-80, 90}}, "", 64, TEXT);
    tracker.bestText =
        CreateLabel("BestTime", panel, {{0, 0.5f}, {1, 0.5f}, {0, -260}, {-80, 80}}, "", 52, GOLD);
}

constexpr float GHOST_PIXELS_PER_UNIT = 8;

// The ghost's canvas lies under the game's screens: it is part of the ground's picture.
GhostView* BuildGhost(int sortingOrder) {
    GameObject* canvas = GameObject::Create("GhostCanvas");
    auto* c = canvas->AddComponent<Canvas>();
    c->SetSortingOrder(sortingOrder);
    // Large pixels, so that a rounded shape of the hole's size is a whole ellipse.
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->SetScaleFactor(GHOST_PIXELS_PER_UNIT);
    Image* body =
        AddPicture("Ghost", *canvas, {{0, 0}, {0, 0}, {}, {}}, "ui/ghost_rounded", {0.1f, 0.1f, 0.2f, 0.35f});
    // A child of the body that fills it, so the rim follows the body's size and is hidden along
    // with it.
    Image* rim = AddPicture("GhostRim", body->gameObject(), Fill(), "ui/ring", {1, 1, 1, 0.6f});
    auto* view = canvas->AddComponent<GhostView>();
    view->canvas = c;
    view->rect = body->gameObject().GetComponent<RectTransform>();
    view->body = body;
    view->rim = rim;
    // Starts hidden; ProgressTracker::Update passes the view a run to show, or null, on each
    // frame.
    body->gameObject().SetActive(false);
    return view;
}

}  // namespace

// The default is recognised by address, not by id, so content->Skin has to return a pointer into
// this same list. The result points into the content and is valid only as long as that list is
// unchanged.
const HoleSkin* ProgressScreens::ChosenSkin() const {
    if (records == nullptr || content == nullptr || content->skins.empty()) return nullptr;
    const HoleSkin* skin = content->Skin(records->Skin());
    return skin == &content->skins.front() ? nullptr : skin;
}

// Needs the content to be set. Widgets that do not exist yet are skipped silently, so this has to
// run again after they are built.
void ProgressScreens::ShowSkin() {
    const HoleSkin* skin = ChosenSkin();
    if (skinView != nullptr) skinView->Apply(skin);
    // The hole's view takes null for the default skin, but the map's picture and the ghost's rim
    // need an actual colour, so they fall back to the first skin.
    const HoleSkin* shown = skin != nullptr ? skin : (content->skins.empty() ? nullptr : &content->skins[0]);
    if (shown == nullptr) return;
    if (mapSkinMain != nullptr) mapSkinMain->SetColor(shown->main);
    if (mapSkinAccent != nullptr) mapSkinAccent->SetColor(shown->accent);
    if (tracker != nullptr)
        if (GhostView* ghost = tracker->ghost.Get()) ghost->SetRimColor(shown->main);
}

// This is the one place that refreshes the map, so stars earned since the last opening appear now.
// The first focus is also set before the panel becomes active.
void ProgressScreens::OpenMap() {
    RefreshMap();
    mapPanel->SetActive(true);
}

void ProgressScreens::CloseMap() {
    mapPanel->SetActive(false);
}

// The map closes before the level starts; the tracker decides whether this is a replay or the
// player's own level.
void ProgressScreens::PlayFromMap(int level) {
    CloseMap();
    if (tracker != nullptr) tracker->PlayLevel(level);
}

// Two levels matter here and they differ during a replay. A player on level 9 who replays level 2
// has players = 9 and playing = 2, so cells 1 to 9 are open and cell 2 has the colour of the level
// being played.
void ProgressScreens::RefreshMap() {
    const int players = tracker != nullptr ? tracker->PlayersLevel() : 1;
    const int playing =
        GameController::instance.Get() != nullptr ? GameController::instance->currentLevel : 1;
    for (size_t i = 0; i < levelCells.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        const int stars = records->Stars(level);
        // The levels before the player's were cleared, with stars or before there were any.
        const bool open = level <= players || stars > 0;
        LevelCell& cell = levelCells[i];
        cell.button->SetInteractable(open);
        // Locked is tested first, so a closed level keeps the locked colour even if it is the one
        // being played.
        if (auto* image = cell.button->gameObject().GetComponent<Image>())
            image->SetColor(!open ? LOCKED : level == playing ? TEAL : ORANGE);
        ShowStars(*cell.stars, stars);
    }
    mapStarsText->SetText(StarsTotal(records->TotalStars()));
    // The level being played has the focus first.
    FocusGroup* focus = mapPanel->GetComponent<FocusGroup>();
    // The level number may lie outside the map, so it is clamped: with 30 cells, level 31 focuses
    // the last one. The check for empty has to come first, because std::clamp is undefined when
    // its upper bound is below the lower one.
    if (focus != nullptr && !levelCells.empty())
        focus->firstSelected =
            levelCells[static_cast<size_t>(std::clamp(playing, 1, static_cast<int>(levelCells.size())) - 1)]
                .button;
}

void ProgressScreens::OpenSkins() {
    RefreshSkins();
    skinsPanel->SetActive(true);
}

void ProgressScreens::CloseSkins() {
    skinsPanel->SetActive(false);
}

// An index out of range, a locked skin and the skin already in use are ignored, so the event is
// sent only for a real change.
void ProgressScreens::ChooseSkin(size_t index) {
    if (index >= content->skins.size()) return;
    const HoleSkin& skin = content->skins[index];
    if (!records->Unlocked(skin) || skin.id == records->Skin()) return;
    // The records change first, because ShowSkin and RefreshSkins both read the chosen skin back
    // from them.
    records->ChooseSkin(skin);
    ProgressEvents::SkinChosen(skin.id, records->TotalStars());
    ShowSkin();
    RefreshSkins();
}

// Walks the cells but reads the content by the same index, so the content's list must not shrink
// or change order after the cells are built.
void ProgressScreens::RefreshSkins() {
    for (size_t i = 0; i < skinCells.size(); ++i) {
        const HoleSkin& skin = content->skins[i];
        const bool unlocked = records->Unlocked(skin);
        SkinCell& cell = skinCells[i];
        cell.button->SetInteractable(unlocked);
        // The chosen skin's colour takes precedence over the unlocked and locked ones.
        if (auto* image = cell.button->gameObject().GetComponent<Image>())
            image->SetColor(skin.id == records->Skin() ? TEAL : unlocked ? UNLOCKED : LOCKED);
        cell.caption->SetText(unlocked ? skin.name : StarsTotal(skin.starsNeeded));
    }
    skinsStarsText->SetText(StarsTotal(records->TotalStars()));
    // Skin cells may be locked, while the close button is not disabled here, so the focus starts
    // on it.
    if (FocusGroup* focus = skinsPanel->GetComponent<FocusGroup>()) focus->firstSelected = closeSkinsButton;
}

// The tracker reads this setting every frame, so switching off hides a ghost at once. Switching on
// shows one at once only if its run was loaded when the level began; otherwise it appears from the
// next start.
void ProgressScreens::ToggleGhost() {
    records->SetGhostOn(!records->GhostOn());
    RefreshGhostLabel();
}

void ProgressScreens::RefreshGhostLabel() {
    if (ghostLabel != nullptr)
        ghostLabel->SetText(Word(records->GhostOn() ? "progress.ghost_on" : "progress.ghost_off"));
}

// The records, the content, the screens and their controller have to be set, as they are used
// without checks. The hole and the levels may be null. Raw pointers from the settings are stored,
// not owned.
ProgressScreens* BuildProgressScreens(const ProgressSettings& settings) {
    GameObject* canvas = CreateCanvas("ProgressScreens", settings.sortingOrder);
    // Stays inactive until the last step, when the fields and widgets are in place.
    canvas->SetActive(false);
    auto* screens = canvas->AddComponent<ProgressScreens>();
    ProgressScreens::instance = screens;
    screens->records = settings.records;
    screens->content = settings.content;

    auto* tracker = canvas->AddComponent<ProgressTracker>();
    tracker->records = settings.records;
    tracker->content = settings.content;
    tracker->dataDir = settings.dataDir;
    tracker->levels = settings.levels;
    tracker->dailyRules = settings.dailyRules;
    tracker->checkLevel = settings.checkLevel;
    // One below the game's canvas: if that one sorts at 0, the ghost sorts at -1.
    tracker->ghost = BuildGhost(settings.screens->root->GetComponent<Canvas>()->SortingOrder() - 1);
    screens->tracker = tracker;
    UIController& game = *settings.screens->controller;
    BuildCompletedPanel(*tracker, *game.levelCompletedPanel);
    // Bound after the panel's labels are stored in the tracker, since the handler writes to them.
    game.onLevelCompletedShown.Bind(*tracker, &ProgressTracker::OnLevelCompleted);

    if (settings.hole != nullptr) screens->skinView = HoleSkinView::Create(*settings.hole);
    BuildMenuButtons(*screens, settings);
    BuildDailyTag(*tracker, *canvas);
    BuildGhostSwitch(*screens, settings);
    // Without a level database the map is built with no cells, which RefreshMap allows for.
    BuildMap(*screens, *canvas, settings.levels != nullptr ? settings.levels->LevelsAmount() : 0);
    BuildSkins(*screens, *canvas, *settings.content);
    screens->RefreshGhostLabel();
    // Comes after the hole's view, the map and the ghost exist, as ShowSkin would pass over
    // missing ones and leave them untinted.
    screens->ShowSkin();
    canvas->SetActive(true);
    return screens;
}
