/*
 * Builds the ad network's views as trees of interface objects, each under a canvas of its own, and
 * returns the pointers its caller needs to wire presses, fill in texts and show the close button.
 * The full-screen ad and the debugger are laid out in units of a 1080 x 1920 reference screen that
 * the canvas scales, while the banner works in pixels derived from the screen's dpi. The images
 * share two white sprites made in the constructor and get their look from a tint. The builders are
 * const and keep no record of what they made, so the caller looks after a view from then on.
 */
#include "platform/sdk/ads/AdViews.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"

namespace {

constexpr Vector2 REFERENCE_RESOLUTION{1080, 1920};
constexpr float MATCH_WIDTH_OR_HEIGHT = 0.5f;
// A standard banner is 50 density-independent pixels tall, one of those being 1/160 inch.
constexpr float BANNER_DP = 50.0f;
constexpr float DP_PER_INCH = 160.0f;
constexpr Color SCRIM{0.02f, 0.03f, 0.08f, 0.88f};
constexpr Color CLOSE_BACK{0, 0, 0, 0.55f};
constexpr Color TAG_BACK{1, 0.8f, 0.1f, 1};
constexpr Color TAG_INK = Color::FromHex(0x1F2A44);
constexpr std::string_view REGULAR_FONT = "DejaVuSans.ttf";

// Pictures and tags pass false for takesPresses, so that a press on them reaches the creative's
// button behind them; backgrounds and buttons pass true.
Image* AddImage(GameObject& object, std::shared_ptr<const Sprite> sprite, Color color, bool takesPresses) {
    auto* image = object.AddComponent<Image>();
    image->SetSprite(std::move(sprite));
    image->SetColor(color);
    image->SetRaycastTarget(takesPresses);
    return image;
}

// With pixelUnits the scaler keeps its default mode, as MakeBanner has already turned dpi into
// pixels and a second scaling would change the strip's height.
GameObject* CanvasObject(std::string name, GameObject& parent, int sortingOrder, bool pixelUnits) {
    GameObject* object = GameObject::Create(std::move(name), &parent.transform());
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    auto* scaler = object->AddComponent<CanvasScaler>();
    if (!pixelUnits) {
        scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution(REFERENCE_RESOLUTION);
        scaler->SetMatchWidthOrHeight(MATCH_WIDTH_OR_HEIGHT);
    }
    return object;
}

// Labels break lines only where the text says, so a creative's text is broken at words here.
std::string WrapWords(std::string_view text, size_t lineLength) {
    // Greedy fill, with lineLength counted in bytes: "one two three" at 7 gives "one two" (3 + 1 +
    // 3 = 7 still fits), then "three" on a new line. A word longer than the limit is kept whole on
    // its own line.
    std::string wrapped;
    size_t lineStart = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        // wrapped.size() > lineStart means the line already holds something; without that test an
        // overlong first word would put an empty line before itself. The 1 is the space that would
        // join the word to the line.
        if (wrapped.size() > lineStart && wrapped.size() - lineStart + 1 + (end - at) > lineLength) {
            wrapped += '\n';
            lineStart = wrapped.size();
        } else if (wrapped.size() > lineStart) {
            wrapped += ' ';
        }
        wrapped.append(text.substr(at, end - at));
        // Steps over the space; after the last word this is one past the end, which stops the
        // loop.
        at = end + 1;
    }
    return wrapped;
}

// Gives the vertical anchor, 1 at the top edge and 0 at the bottom. Left, centre and right make no
// difference, since the strip spans the full width, and the bottom positions fall to the default.
float RowAnchor(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
        case BannerPosition::TopCenter:
        case BannerPosition::TopRight:
            return 1.0f;
        case BannerPosition::Centered:
        case BannerPosition::CenterLeft:
        case BannerPosition::CenterRight:
            return 0.5f;
        default:
            return 0.0f;
    }
}

}  // namespace

AdViews::AdViews() {
    auto pixel = std::make_shared<Texture2D>(1, 1);
    // White, so that an image's colour comes out unchanged when it tints the sprite.
    pixel->SetPixel(0, 0, Color::White());
    std::shared_ptr<const Texture2D> texture = std::move(pixel);
    _rounded = std::make_shared<const Sprite>(Sprite{"ads/rounded", texture, Rect(0, 0, 1, 1)});
    _plain = std::make_shared<const Sprite>(Sprite{"ads/plain", texture, Rect(0, 0, 1, 1)});
}

// Call it after the view's other elements are made, as both callers do, so that the button lies
// over them.
Button* AdViews::CloseButton(GameObject& root) const {
    GameObject* close = CreateElement("Close", root, At({1, 1}, {-90, -80}, {120, 120}));
    AddImage(*close, _rounded, CLOSE_BACK, true);
    CreateLabel("CloseLabel", *close, Fill(), "X", 60, Color::White());
    return close->AddComponent<Button>();
}

namespace {
// Takes effect on strips lower than 45 pixels (45 x 0.2 = 9), which means below 144 dpi.
constexpr float MIN_TAG_PIXELS = 9;
constexpr float TAG_LETTER = 0.7f;  // a bold letter's width, generously, as a share of the font size

// Counts the bytes that do not continue a UTF-8 sequence, so "Größe" is 5 although it takes 7
// bytes; counting bytes would make the tag too wide for such words.
size_t CodePoints(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

// 160 dpi gives 50 pixels, 320 dpi gives 100.
float AdViews::BannerHeight(float dpi) {
    return dpi * BANNER_DP / DP_PER_INCH;
}

FullscreenView AdViews::MakeFullscreen(GameObject& parent, const HouseCreative& creative,
                                       AdFormat format) const {
    FullscreenView view;
    view.root = CanvasObject("HouseAdFullscreen", parent, FULLSCREEN_SORTING_ORDER, false);

    GameObject* card = CreateElement("Creative", *view.root, Fill());
    AddImage(*card, _plain, creative.background, true);
    view.creative = card->AddComponent<Button>();
    // The card fills the screen and clicks like the action button, so keys and pads skip it and
    // stop only at the action and the close button.
    view.creative->SetFocusable(false);
    GameObject* picture = CreateElement("Picture", *card, Span({0.08f, 0.40f}, {0.92f, 0.86f}));
    // A creative without a picture gets a block in its button colour; a real picture is tinted
    // white to keep its own colours.
    AddImage(*picture, creative.sprite ? creative.sprite : _rounded,
             creative.sprite ? Color::White() : creative.buttonColor, false);
    CreateLabel("Title", *card, Span({0.06f, 0.28f}, {0.94f, 0.37f}), creative.title, 72,
                creative.titleColor);
    // The block is 0.84 x 1080 = 907 units wide at the reference size, which leaves about 25 units
    // for each of 36 letters at font size 42.
    Text* body = CreateLabel("Text", *card, Span({0.08f, 0.15f}, {0.92f, 0.28f}),
                             WrapWords(creative.text, 36), 42, creative.textColor);
    body->SetFontName(REGULAR_FONT);
    GameObject* action = CreateElement("Action", *card, Span({0.22f, 0.06f}, {0.78f, 0.13f}));
    AddImage(*action, _rounded, creative.buttonColor, true);
    view.action = action->AddComponent<Button>();
    CreateLabel("ActionLabel", *action, Fill(), Localization::Word("ads.play_now"), 52, creative.background);

    GameObject* tag = CreateElement("AdTag", *view.root, At({0, 1}, {125, -80}, {180, 64}));
    AddImage(*tag, _rounded, TAG_BACK, false);
    CreateLabel("AdTagLabel", *tag, Fill(), Localization::Word("ads.tag"), 36, TAG_INK);

    // For other formats countdown stays null, so test it before setting its text.
    if (format == AdFormat::Rewarded) {
        view.countdown = CreateLabel("Countdown", *view.root, At({0.5f, 1}, {0, -80}, {640, 80}), "", 44,
                                     creative.titleColor);
    }

    view.close = CloseButton(*view.root);
    // Hidden until the network activates it, which is why the focus below starts on the action.
    view.close->gameObject().SetActive(false);
    view.focus = view.root->AddComponent<FocusGroup>();
    view.focus->firstSelected = view.action;
    return view;
}

BannerView AdViews::MakeBanner(GameObject& parent, const HouseCreative& creative,
                               BannerPosition position) const {
    BannerView view;
    view.root = CanvasObject("HouseAdBanner", parent, BANNER_SORTING_ORDER, true);
    float row = RowAnchor(position);
    float height = BannerHeight(Screen::Dpi());
    // The row serves as both anchor and pivot, so the strip's own edge lies on the screen's edge:
    // at row 1 it hangs down from the top, at row 0 it stands on the bottom.
    GameObject* strip =
        CreateElement("Creative", *view.root, {{0, row}, {1, row}, {}, {0, height}, {0.5f, row}});
    AddImage(*strip, _plain, creative.background, true);
    view.creative = strip->AddComponent<Button>();

    // For a 100-pixel strip pad is 10 and the picture runs from 10 to 170, so the text starts at
    // 190, 20 pixels after it.
    float pad = height * 0.1f;
    float pictureWidth = height * 1.6f;
    GameObject* picture =
        CreateElement("Picture", *strip, {{0, 0}, {0, 1}, {pad, 0}, {pictureWidth, -2 * pad}, {0, 0.5f}});
    AddImage(*picture, creative.sprite ? creative.sprite : _plain,
             creative.sprite ? Color::White() : creative.buttonColor, false);
    float textLeft = pictureWidth + 3 * pad;
    // The tag's word sets its width, in every language ("Ad", "Anzeige"); a low-density screen's thin strip
    // still gets a readable size rather than the renderer's smallest, which would cut the word.
    const std::string tagWord = Localization::Word("ads.tag");
    // In a 100-pixel strip the font is 20: "Ad" needs 2 x 20 x 0.7 + 20 = 48 and gets the minimum
    // of 72, while "Anzeige" needs 118. The extra tagFont is the margin beside the word.
    const float tagFont = std::max(height * 0.2f, MIN_TAG_PIXELS);
    const float tagBoxWidth =
        std::max(height * 0.72f, static_cast<float>(CodePoints(tagWord)) * tagFont * TAG_LETTER + tagFont);
    // The room kept free at the right is wider than the box, 90 for a box of 72, to cover the pad
    // at the edge and a gap before the texts.
    float tagWidth = tagBoxWidth / 0.8f;
    // Half the difference of the two margins as offset, and their sum taken off the width, make
    // the label run from textLeft to tagWidth short of the right edge. Change both together, here
    // and in the text below.
    CreateLabel("Title", *strip,
                {{0, 0.5f}, {1, 1}, {textLeft / 2 - tagWidth / 2, -pad / 2}, {-textLeft - tagWidth, -pad}},
                creative.title, static_cast<int>(height * 0.3f), creative.titleColor, TextAnchor::MiddleLeft);
    Text* body = CreateLabel(
        "Text", *strip,
        {{0, 0}, {1, 0.5f}, {textLeft / 2 - tagWidth / 2, pad / 2}, {-textLeft - tagWidth, -pad}},
        creative.text, static_cast<int>(height * 0.2f), creative.textColor, TextAnchor::MiddleLeft);
    body->SetFontName(REGULAR_FONT);
    GameObject* tag =
        CreateElement("AdTag", *strip, {{1, 1}, {1, 1}, {-pad, -pad}, {tagBoxWidth, tagFont * 1.5f}, {1, 1}});
    AddImage(*tag, _rounded, TAG_BACK, false);
    CreateLabel("AdTagLabel", *tag, Fill(), tagWord, static_cast<int>(std::lround(tagFont)), TAG_INK);
    return view;
}

DebuggerView AdViews::MakeDebugger(GameObject& parent) const {
    DebuggerView view;
    view.root = CanvasObject("HouseAdsDebugger", parent, DEBUGGER_SORTING_ORDER, false);
    GameObject* backdrop = CreateElement("Backdrop", *view.root, Fill());
    // Takes presses so that they stop at the backdrop and do not reach the canvases under it.
    AddImage(*backdrop, _plain, SCRIM, true);
    CreateLabel("Title", *backdrop, At({0.5f, 1}, {0, -80}, {860, 90}), Localization::Word("ads.debugger"),
                56, Color::White());
    // Starts empty; the owner writes the units into it.
    view.list = CreateLabel("Units", *backdrop, Span({0.05f, 0.04f}, {0.95f, 0.90f}), "", 30, Color::White(),
                            TextAnchor::UpperLeft);
    view.list->SetFontName(REGULAR_FONT);
    view.close = CloseButton(*view.root);
    view.focus = view.root->AddComponent<FocusGroup>();
    view.focus->firstSelected = view.close;
    return view;
}
