/*
 * Builds the strip once the ads manager is ready and then keeps its visibility in step with the
 * banner. Start launches a routine that checks the manager each frame until it is initialised and
 * then calls Create. Update has nothing to switch until Create has set _panel; from then on it
 * asks the manager at most four times a second. Edge and height are read in Create alone, so a
 * later change of banner position or pixel density does not move or resize the strip.
 */
#include "ads/BannerOverlay.h"

#include "ads/AdNetworksManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr float REFRESH_SECONDS = 0.25f;

}  // namespace

// A screen of 490 dots per inch gives a strip of 153 pixels, one of 320 gives about 99.9.
float BannerOverlay::BannerHeight() {
    return Screen::Dpi() / DPI_TO_HEIGHT;
}

void BannerOverlay::Start() {
    StartRoutine(WaitAdnetw());
}

Routine BannerOverlay::WaitAdnetw() {
    co_await NextFrame{};
    co_await NextFrame{};
    for (;;) {
        const AdNetworksManager* manager = AdNetworksManager::instance();
        if (manager != nullptr && manager->IsInitialized) break;
        co_await NextFrame{};
    }
    Create();
}

void BannerOverlay::Create() {
    AdNetworksManager* manager = AdNetworksManager::instance();
    const BannerAdUnit* banner = manager != nullptr ? manager->GetBanner("") : nullptr;
    // The vertical anchor: 0 is the bottom edge, 1 the top. Without a banner unit the strip goes
    // to the bottom.
    const float e = banner == nullptr || banner->adPosition == BannerAdUnit::Position::Bottom ? 0.0f : 1.0f;

    Debug::Log("BannerOVerlay");
    gameObject().SetName("[_] BannerOverlay");
    GameObject* canvasObject = GameObject::Create("BannerOverlayCanvas", &transform());
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
    scaler->SetReferenceResolution(
        {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
    canvasObject->AddComponent<Canvas>()->SetSortingOrder(SORTING_ORDER);
    _panel = canvasObject;

    GameObject* imageObject = GameObject::Create("ImageBannerOverlay", &canvasObject->transform());
    imageObject->transform().SetLocalScale({1, 1, 1});
    auto* rect = imageObject->AddComponent<RectTransform>();
    auto* image = imageObject->AddComponent<Image>();
    image->SetColor({0, 0, 0, 0.7f});
    // Only a shade: presses go through to the banner above it or to the game where there is none.
    image->SetRaycastTarget(false);
    // Anchors at x 0 and 1 stretch the strip across the screen, so the zero width in the size
    // delta adds nothing. Both y anchors are equal, which makes the height exactly BannerHeight(),
    // and the pivot on the same edge makes it grow inwards.
    rect->SetAnchorMin({0, e});
    rect->SetAnchorMax({1, e});
    rect->SetPivot({0.5f, e});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({0, BannerHeight()});
}

void BannerOverlay::Update() {
    timer += Time::DeltaTime();
    if (timer < REFRESH_SECONDS) return;
    // Reset before the checks below, so a missing panel or manager is looked for again only after
    // another full interval.
    timer = 0;
    if (_panel == nullptr) return;
    AdNetworksManager* manager = AdNetworksManager::instance();
    if (manager == nullptr) return;
    if (manager->IsShowBannerOverlayAlways()) {
        if (!_panel->ActiveSelf()) _panel->SetActive(true);
        return;
    }
    const bool showing = manager->IsBannerShowing();
    if (_panel->ActiveSelf() != showing) _panel->SetActive(showing);
}
