/*
 * Checks which graphic a pointer press reaches and what the press and its release then trigger.
 * Every test starts from the scene the fixture constructor builds. The hit tests change that scene
 * and ask the event system directly through HitAt. The tap tests install a scripted pointer, queue
 * gestures on it and step frames, which is when the gestures take effect. Results come back
 * through the click counter bound to the button and the positions kept by the recorder on TapArea.
 */
#include <vector>

#include "UiTestSupport.h"
#include "gtest/gtest.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "support/EngineTest.h"

namespace {

// Keeps the positions in order of arrival, so a test can tell both how many presses reached the
// object and where they landed.
class TapRecorder : public Copyable<TapRecorder>, public PointerDownHandler {
public:
    void OnPointerDown(const PointerEventData& eventData) override { presses.push_back(eventData.position); }
    std::vector<Vector2> presses;
};

// Anchors at opposite corners with a zero sizeDelta make the element exactly as large as its
// parent.
const RectSetup FULL_SCREEN{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

Image* MakeImage(const std::string& name, Transform& parent, const RectSetup& setup) {
    return MakeRect(name, parent, setup)->gameObject().AddComponent<Image>();
}

// On a 1080 x 1920 screen:
//   "popup" canvas, sorting order 10, made first: Popup (0, 0)-(540, 960)
//   "base" canvas, sorting order 0: TapArea (full screen, pointer-down handler),
//     Play (button, 340..740 x 860..1060) with its child Icon (490..590 x 910..1010),
//     then Overlay (640..940 x 810..1110), a plain picture over Play's right part.
class UiEventSystemTest : public EngineTest {
protected:
    UiEventSystemTest() {
        popupCanvas = MakeCanvas("popup", 10);
        // Both anchors and the pivot sit at the bottom left corner, so the size alone sets the far
        // corner, (540, 960).
        popup = MakeImage("Popup", popupCanvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {540, 960}});
        baseCanvas = MakeCanvas("base", 0);
        // The order of creation under baseCanvas matters: later siblings are drawn over earlier
        // ones, so TapArea has to come first to lie under everything else.
        tapArea = MakeImage("TapArea", baseCanvas->transform(), FULL_SCREEN)
                      ->gameObject()
                      .AddComponent<TapRecorder>();
        // Centred by the RectSetup defaults: 540 -/+ 200 gives x 340..740 and 960 -/+ 100 gives y
        // 860..1060.
        playImage = MakeImage("Play", baseCanvas->transform(), {.sizeDelta = {400, 200}});
        play = playImage->gameObject().AddComponent<Button>();
        play->onClick.Bind([this] { ++clicks; });
        icon = MakeImage("Icon", playImage->transform(), {});
        // The pivot is the middle of the left edge, placed 100 right of the centre: x runs from
        // 640 to 940 and y from 960 - 150 to 960 + 150.
        overlay = MakeImage("Overlay", baseCanvas->transform(),
                            {.pivot = {0, 0.5f}, .anchoredPosition = {100, 0}, .sizeDelta = {300, 300}});
        events = &engine.System<UiEventSystem>();
    }

    // Returns a name instead of a pointer, so that a failed expectation says which element was
    // hit. A miss gives "nothing", a name no element here has.
    std::string HitAt(Vector2 pixel) {
        Graphic* hit = events->RaycastTop(pixel);
        return hit != nullptr ? hit->gameObject().Name() : "nothing";
    }

    Canvas* popupCanvas;
    Canvas* baseCanvas;
    Image* popup;
    TapRecorder* tapArea;
    Image* playImage;
    Button* play;
    Image* icon;
    Image* overlay;
    UiEventSystem* events;
    int clicks = 0;
};

TEST_F(UiEventSystemTest, ThePressGoesToTheTopmostTargetByCanvasOrderThenDrawingOrder) {
    EXPECT_EQ(HitAt({100, 100}), "Popup");    // higher sorting order, though made earlier
    EXPECT_EQ(HitAt({700, 960}), "Overlay");  // later sibling over Play
    // Popup also spans x = 400, but y = 960 is its top edge, which no longer belongs to it.
    EXPECT_EQ(HitAt({400, 960}), "Play");
    EXPECT_EQ(HitAt({540, 960}), "Icon");  // child over its parent
    EXPECT_EQ(HitAt({900, 1500}), "TapArea");
    EXPECT_EQ(HitAt({-1, 5}), "nothing");
    EXPECT_EQ(HitAt({1080, 5}), "nothing");  // the right edge is outside

    // With equal sorting orders the canvas made later wins; order -1 then puts it under the base
    // canvas.
    Canvas* sameOrder = MakeCanvas("same order, made later", 0);
    MakeImage("Cover", sameOrder->transform(), FULL_SCREEN);
    EXPECT_EQ(HitAt({400, 960}), "Cover");
    sameOrder->SetSortingOrder(-1);
    EXPECT_EQ(HitAt({400, 960}), "Play");
    // Drawn first means lowest, so the front of the list is the canvas with order -1 and the back
    // is the popup with order 10.
    ASSERT_EQ(events->CanvasesInDrawOrder().size(), 3u);
    EXPECT_EQ(events->CanvasesInDrawOrder().front(), sameOrder);
    EXPECT_EQ(events->CanvasesInDrawOrder().back(), popupCanvas);
}

TEST_F(UiEventSystemTest, OnlyActiveEnabledRaycastTargetsCount) {
    overlay->SetRaycastTarget(false);
    EXPECT_EQ(HitAt({700, 960}), "Play");
    // Each switch is put back before the next is tried, so every expectation depends on one
    // condition alone.
    overlay->SetRaycastTarget(true);
    overlay->SetEnabled(false);
    EXPECT_EQ(HitAt({700, 960}), "Play");

    popup->gameObject().SetActive(false);
    EXPECT_EQ(HitAt({100, 100}), "TapArea");
    popup->gameObject().SetActive(true);
    popupCanvas->gameObject().SetActive(false);
    EXPECT_EQ(HitAt({100, 100}), "TapArea");
    popupCanvas->gameObject().SetActive(true);
    popupCanvas->SetEnabled(false);
    EXPECT_EQ(HitAt({100, 100}), "TapArea");

    playImage->gameObject().SetActive(false);  // takes its child with it
    EXPECT_EQ(HitAt({540, 960}), "TapArea");

    // A text is a graphic too.
    MakeRect("Label", baseCanvas->transform(), {.sizeDelta = {10, 10}})->gameObject().AddComponent<Text>();
    // Label covers 535..545 x 955..965 and is the newest sibling, so it lies over TapArea; Play
    // and Icon are inactive at this point.
    EXPECT_EQ(HitAt({540, 960}), "Label");
}

TEST_F(UiEventSystemTest, AButtonThatIsNotInteractableLetsPressesThroughButAPlainPictureBlocks) {
    play->SetInteractable(false);
    EXPECT_EQ(HitAt({400, 960}), "TapArea");
    EXPECT_EQ(HitAt({540, 960}), "TapArea");  // its child presses for it
    EXPECT_EQ(HitAt({700, 960}), "Overlay");  // no receiver at all, still in the way
    // A pointer-down handler on the same object still wants the press.
    play->gameObject().AddComponent<TapRecorder>();
    EXPECT_EQ(HitAt({400, 960}), "Play");
}

TEST_F(UiEventSystemTest, ATapClicksTheButtonWhenReleasedOverIt) {
    ScriptedPointer& pointer = ScriptedPointer::Install();
    pointer.Press({540, 960}).Wait(2).Release();  // on the icon: the click goes up to the button
    // The press takes the first frame and the wait the next two, so the release, and with it the
    // click, falls in the fourth.
    Frames(3);
    EXPECT_EQ(clicks, 0);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // TapArea lies under the button as well, but a press goes to one target only and does not
    // carry on to what is below.
    EXPECT_TRUE(tapArea->presses.empty());

    pointer.Press({400, 960}).MoveTo({900, 1500}, 3).Release();  // slides off before release
    pointer.Press({900, 1500}).MoveTo({400, 960}, 3).Release();  // pressed elsewhere, released on it
    Frames(10);
    EXPECT_EQ(clicks, 1);
    // The single entry comes from the second gesture. Sliding onto TapArea with the pointer
    // already down is not a press there.
    EXPECT_EQ(tapArea->presses, (std::vector<Vector2>{{900, 1500}}));
}

TEST_F(UiEventSystemTest, PointerDownArrivesInThePressFrameAndAButtonLockedMeanwhileDoesNotClick) {
    ScriptedPointer& pointer = ScriptedPointer::Install();
    play->SetInteractable(false);
    pointer.Press({400, 960}).Release();
    Frames(1);
    // Play lets the press through while it is not interactable, so TapArea, the next receiver
    // below, records it after a single frame.
    EXPECT_EQ(tapArea->presses, (std::vector<Vector2>{{400, 960}}));
    Frames(1);
    EXPECT_EQ(clicks, 0);

    play->SetInteractable(true);
    pointer.Press({400, 960}).Release();
    Frames(1);
    // Locked between press and release: the press did reach the button, yet its state at the
    // release decides.
    play->SetInteractable(false);
    Frames(1);
    EXPECT_EQ(clicks, 0);

    play->SetInteractable(true);
    pointer.Press({400, 960}).Release();
    Frames(1);
    // The pressed object disappears before the release. From here on playImage, play and icon
    // dangle and must not be used.
    DestroyImmediate(&playImage->gameObject());
    Frames(1);
    EXPECT_EQ(clicks, 0);
    // Still just the press from the first part: the two later ones landed on Play, and a release
    // adds nothing.
    EXPECT_EQ(tapArea->presses.size(), 1u);
}

TEST_F(UiEventSystemTest, TheClickRunsBeforeTheFrameCallsOfItsFrame) {
    struct FrameProbe : Copyable<FrameProbe> {
        void Update() override { clicksSeen.push_back(*clicks); }
        int* clicks = nullptr;
        std::vector<int> clicksSeen;
    };
    auto* probe = GameObject::Create("probe")->AddComponent<FrameProbe>();
    // Must be set before the first frame, because Update dereferences it.
    probe->clicks = &clicks;
    Frames(1);
    ScriptedPointer::Install().Press({400, 960}).Release();
    Frames(2);
    // One entry per frame: idle, press, release. If the click ran after Update, the last entry
    // would still be 0.
    EXPECT_EQ(probe->clicksSeen, (std::vector<int>{0, 0, 1}));
}

}  // namespace
