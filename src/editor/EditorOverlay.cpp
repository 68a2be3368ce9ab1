/*
 * Builds the editor's interface elements once and then, on each Show, moves and refills them from
 * the editor, the session and the layout. It keeps no editing state of its own: colours, texts and
 * visibility are worked out afresh each time. Palette, field and problem elements match the
 * layout's constants in number, while the rings around items come from a pool that grows as
 * needed. The elements take no clicks, since hits are answered from the layout's rectangles.
 */
#include "editor/EditorOverlay.h"

#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"

namespace {

constexpr int FONT = 18;
constexpr Color PANEL{0.11f, 0.12f, 0.16f, 0.94f};
constexpr Color BUTTON{0.22f, 0.24f, 0.3f, 1};
constexpr Color ARMED{0.95f, 0.6f, 0.15f, 1};
constexpr Color OBSTACLE_BUTTON{0.12f, 0.12f, 0.14f, 1};
constexpr Color INK{0.96f, 0.96f, 0.98f, 1};
constexpr Color SELECTED{1, 1, 1, 1};
constexpr Color BROKEN{1, 0.25f, 0.2f, 1};
constexpr Color BOX{0.5f, 0.75f, 1, 0.25f};
constexpr const char* FIELD_NAMES[] = {"pos", "turn", "size"};
constexpr const char* AXES[] = {"x", "y", "z"};

// Both anchors sit in the parent's bottom left corner, so the size delta is the full size and the
// position counts in the layout's own pixels. The centred pivot goes with Center().
void Place(GameObject& object, const PixelRect& r) {
    auto* rect = object.GetComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition(r.Center());
    rect->SetSizeDelta({r.width, r.height});
}

// Three decimals at all times, so callers wanting a short form can cut the text: 0.25 becomes
// "0.250", and its first four characters are "0.25".
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A problem as the list shows it, on two lines: where (without the file's path, the same for all), and what.
std::pair<std::string, std::string> Split(const std::string& message) {
    // The 13 skipped below is the length of this search text. A message "x/levels.json, level 2:
    // too close" splits into "level 2" and "too close"; one without ": " comes back whole as the
    // second half.
    const size_t file = message.find("levels.json, ");
    const std::string rest = file == std::string::npos ? message : message.substr(file + 13);
    const size_t what = rest.find(": ");
    if (what == std::string::npos) return {"", rest};
    return {rest.substr(0, what), rest.substr(what + 2)};
}

// A single white pixel, so the colour set on the Image decides what is seen. The two sprites made
// here differ only in name.
std::shared_ptr<const Sprite> Picture(const char* name) {
    auto pixel = std::make_shared<Texture2D>(1, 1);
    pixel->SetPixel(0, 0, Color::White());
    return std::make_shared<const Sprite>(Sprite{name, std::move(pixel), Rect(0, 0, 1, 1)});
}

}  // namespace

// The sprites are made in the initialiser list because MakeImage, used throughout the body, hands
// them out.
EditorOverlay::EditorOverlay() : _plain(Picture("editor/panel")), _ring(Picture("ui/ring")) {
    _root = GameObject::Create("EditorOverlay");
    _root->AddComponent<RectTransform>();
    // Above the game's canvases, in screen pixels (no scaler).
    _root->AddComponent<Canvas>()->SetSortingOrder(1000);
    // The rings get a parent of their own, created first: those that Marker adds later still come
    // before the box and the panel in the tree.
    _marks = CreateElement("Marks", *_root, Fill());
    _box = MakeImage("Box", *_root, "editor/panel");
    _box->SetColor(BOX);
    _panel = MakeImage("Panel", *_root, "editor/panel");
    _panel->SetColor(PANEL);
    _title = MakeLabel("Title", *_root, FONT + 4);
    _status = MakeLabel("Status", *_root, FONT - 2);
    // One element for each rectangle of the layout, in the same order; Show uses one index for
    // both.
    for (int i = 0; i < EditorLayout::PALETTE; ++i) _palette.push_back(MakeButton("Palette"));
    _grid = MakeButton("Grid");
    for (int i = 0; i < EditorLayout::FIELDS; ++i) _fields.push_back(MakeButton("Field"));
    for (int i = 0; i < EditorLayout::PROBLEM_LINES; ++i) _problems.push_back(MakeLabel("Problem", *_root, FONT - 3));
    _help = CreateElement("Help", *_root, Fill());
    _help->AddComponent<Image>()->SetColor({0, 0, 0, 0.82f});
    for (size_t i = 0; i < EditorSession::HelpLines().size(); ++i) {
        Text* line = MakeLabel("HelpLine", *_help, FONT);
        line->SetText(EditorSession::HelpLines()[i]);
        _helpLines.push_back(line);
    }
}

Image* EditorOverlay::MakeImage(const char* name, GameObject& parent, const char* picture) {
    GameObject* object = CreateElement(name, parent, Fill());
    auto* image = object->AddComponent<Image>();
    image->SetSprite(std::string_view(picture) == "ui/ring" ? _ring : _plain);
    image->SetRaycastTarget(false);
    return image;
}

Text* EditorOverlay::MakeLabel(const char* name, GameObject& parent, int size) {
    return CreateLabel(name, parent, Fill(), "", size, INK, TextAnchor::MiddleLeft);
}

// The label is a child that fills the image, so placing the image places both.
EditorOverlay::Button EditorOverlay::MakeButton(const char* name) {
    Button button;
    button.image = MakeImage(name, *_root, "editor/panel");
    button.label = CreateLabel("Label", button.image->gameObject(), Fill(), "", FONT - 2, INK);
    return button;
}

// Creates rings up to the index on first need and keeps them for later frames.
Image* EditorOverlay::Marker(size_t index) {
    while (_markers.size() <= index) _markers.push_back(MakeImage("Marker", *_marks, "ui/ring"));
    return _markers[index];
}

// Switching the root off hides the whole overlay. Show does not switch it back on.
void EditorOverlay::SetVisible(bool visible) {
    _root->SetActive(visible);
}

void EditorOverlay::Show(const LevelEditor& editor, const EditorSession& session, const EditorLayout& layout) {
    Place(_panel->gameObject(), layout.panel);
    Place(_title->gameObject(), layout.title);
    _title->SetText("Level " + std::to_string(editor.LevelIndex() + 1) + " of " +
                    std::to_string(editor.LevelCount()) + (editor.Unsaved() ? "  (unsaved)" : ""));

    for (size_t i = 0; i < _palette.size(); ++i) {
        const int entry = static_cast<int>(i);
        Place(_palette[i].image->gameObject(), layout.palette[i]);
        const bool obstacle = EditorLayout::PaletteKind(entry) == ItemKind::Obstacle;
        // The armed entry's colour wins over the darker one of the obstacles.
        _palette[i].image->SetColor(session.Armed() == entry ? ARMED : obstacle ? OBSTACLE_BUTTON : BUTTON);
        _palette[i].label->SetText(std::string(ToString(EditorLayout::PaletteShape(entry))) + "\n" +
                                   (obstacle ? "obstacle " : "") + Number(LevelEditor::DEFAULT_ITEM_SCALE).substr(0, 4));
    }
    Place(_grid.image->gameObject(), layout.grid);
    _grid.image->SetColor(BUTTON);
    _grid.label->SetText("Grid " + Number(editor.Grid()).substr(0, 4) + (editor.GridOn() ? ": snapping (G)" : ": off (G)"));

    for (size_t i = 0; i < _fields.size(); ++i) {
        const int field = static_cast<int>(i);
        Place(_fields[i].image->gameObject(), layout.fields[i]);
        const bool typing = session.EditingField() == field;
        _fields[i].image->SetColor(typing ? ARMED : BUTTON);
        // No value to show gives "-". While a field is being typed into, its raw text and a cursor
        // mark replace the value.
        const std::optional<float> value = session.FieldShown(field);
        // Only the first axis of a row carries the row's name: field 3 reads "turn x 90.000",
        // field 4 just "y 0.000".
        std::string text = std::string(i % 3 == 0 ? FIELD_NAMES[i / 3] : "") + (i % 3 == 0 ? " " : "") + AXES[i % 3] + " ";
        text += typing ? session.Typed() + "_" : value ? Number(*value) : "-";
        _fields[i].label->SetText(text);
    }

    const auto& problems = editor.Problems();
    const float line = layout.problems.height / EditorLayout::PROBLEM_LINES;
    for (size_t i = 0; i < _problems.size(); ++i) {
        // Rectangles start at their bottom edge, so line i lies i + 1 line heights below the top
        // of the list.
        Place(_problems[i]->gameObject(), {layout.problems.x, layout.problems.y + layout.problems.height - (i + 1) * line,
                                           layout.problems.width, line});
        std::string text;
        const size_t problem = (i - 1) / 2;
        if (i == 0) {
            text = problems.empty() ? "Every rule kept" : std::to_string(problems.size()) + " broken rules:";
        } else if (problem < problems.size()) {
            const auto [where, what] = Split(problems[problem].message);
            text = i % 2 == 1 ? where : "  " + what;
        }
        // Lines past the last problem get an empty text, which wipes what an earlier frame left
        // there.
        _problems[i]->SetText(text);
        _problems[i]->SetColor(i == 0 || i % 2 == 1 ? INK : BROKEN);
    }
    Place(_status->gameObject(), layout.status);
    _status->SetText(session.Status());

    // A ring about each selected item, red about each that breaks a rule.
    size_t used = 0;
    for (int i = 0; i < editor.SelectableCount(); ++i) {
        const bool selected = editor.Selection().contains(i), broken = editor.Broken(i);
        if (!selected && !broken) continue;
        const Vector3 at = editor.SelectablePosition(i);
        // The item's diameter in pixels plus a margin: radius 0.25 at 36 pixels a unit gives 18 +
        // 10 = 28 when selected. An unselected broken item gets the wider 16, so a broken item
        // still shows by its ring's size whether it is selected.
        const float side = 2 * editor.SelectableRadius(i) * layout.PixelsPerUnit() + (selected ? 10 : 16);
        const Vector2 centre = layout.ToScreen(at.x, at.z);
        Image* marker = Marker(used++);
        marker->gameObject().SetActive(true);
        Place(marker->gameObject(), {centre.x - side / 2, centre.y - side / 2, side, side});
        marker->SetColor(broken ? BROKEN : SELECTED);
    }
    // Rings left over from a frame with more marks are hidden, not destroyed, and serve again
    // later.
    for (size_t i = used; i < _markers.size(); ++i) _markers[i]->gameObject().SetActive(false);

    const std::optional<PixelRect> box = session.Box();
    _box->gameObject().SetActive(box.has_value());
    if (box) Place(_box->gameObject(), *box);

    _help->SetActive(session.HelpShown());
    const float helpLine = 30;
    // Centres the block of lines: ten lines on a 720 high screen start at 360 + 150 = 510 and end
    // at 210.
    const float top = layout.screen.y / 2 + helpLine * _helpLines.size() / 2;
    for (size_t i = 0; i < _helpLines.size(); ++i)
        Place(_helpLines[i]->gameObject(), {40, top - (i + 1) * helpLine, layout.screen.x - 80, helpLine});
}
