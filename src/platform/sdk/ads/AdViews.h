#pragma once
// The network's views, made of the engine's interface model so that the interface renderer draws them and
// the pointer presses them, with or without a window:
//   - a full-screen ad: the creative over the whole screen (pressing it clicks), an "Ad" tag, a close button
//     that is shown when the network says so, and for a rewarded ad a line saying how long until the reward;
//     keys and pads move between the creative's action and the close button;
//   - a banner: a full-width strip at the top, middle or bottom of the screen, as tall as a standard banner
//     (50 density-independent pixels);
//   - the mediation debugger: a list of every unit with its state and counters, and a close button, which
//     keys and pads focus.
// They sit above every game canvas. The views only draw and take presses; the network decides the rest.
#include <memory>
#include <string_view>

#include "platform/sdk/ads/AdsSdk.h"

class Button;
class FocusGroup;
class GameObject;
class Text;
struct HouseCreative;
struct Sprite;

struct FullscreenView {
    GameObject* root = nullptr;
    Button* creative = nullptr;   // the whole screen, for the pointer
    Button* action = nullptr;     // the creative's button, clicking like the rest of it
    Button* close = nullptr;      // inactive until shown
    Text* countdown = nullptr;    // rewarded only
    FocusGroup* focus = nullptr;  // first on the action; the owner binds back
};

struct BannerView {
    GameObject* root = nullptr;
    Button* creative = nullptr;
};

struct DebuggerView {
    GameObject* root = nullptr;
    Text* list = nullptr;
    Button* close = nullptr;
    FocusGroup* focus = nullptr;  // on the close button; the owner binds back
};

class AdViews {
public:
    static constexpr int FULLSCREEN_SORTING_ORDER = 1000;
    static constexpr int BANNER_SORTING_ORDER = 900;
    static constexpr int DEBUGGER_SORTING_ORDER = 1100;

    AdViews();

    FullscreenView MakeFullscreen(GameObject& parent, const HouseCreative& creative, AdFormat format) const;
    BannerView MakeBanner(GameObject& parent, const HouseCreative& creative, BannerPosition position) const;
    DebuggerView MakeDebugger(GameObject& parent) const;

    // Banner height in screen pixels at this density.
    static float BannerHeight(float dpi);

private:
    // Top right, over everything else of its view.
    Button* CloseButton(GameObject& root) const;

    std::shared_ptr<const Sprite> _rounded;
    std::shared_ptr<const Sprite> _plain;
};
