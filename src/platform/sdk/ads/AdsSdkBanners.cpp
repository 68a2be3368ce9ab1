// The ad network's banners: made, placed, shown, hidden and destroyed by ad unit.
#include "platform/sdk/ads/AdsSdk.h"

#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdkParts.h"
#include "platform/ui/Button.h"

using AdsSdkParts::LogWarning;

// Creating a banner that already exists tears the old one down first, so its view, creative and
// wish to be shown are gone before the new load starts. A banner created again therefore stays
// hidden until ShowBanner is called again.
void AdsSdk::CreateBanner(std::string_view adUnitId, BannerPosition position) {
    Unit& unit = UnitFor(adUnitId, AdFormat::Banner);
    if (unit.bannerCreated) DestroyBanner(adUnitId);
    unit.bannerCreated = true;
    unit.position = position;
    StartLoad(unit);
}

void AdsSdk::SetBannerPlacement(std::string_view adUnitId, std::string_view placement) {
    if (Unit* unit = FindUnit(adUnitId)) unit->placement = placement;
}

void AdsSdk::ShowBanner(std::string_view adUnitId) {
    Unit* unit = FindUnit(adUnitId);
    if (unit == nullptr || !unit->bannerCreated) {
        LogWarning("no banner was created for " + std::string(adUnitId));
        return;
    }
    // The wish is kept apart from the loaded creative: with nothing loaded yet, UpdateBanner does
    // nothing now and the wish waits for the creative.
    unit->bannerWanted = true;
    UpdateBanner(*unit);
}

void AdsSdk::HideBanner(std::string_view adUnitId) {
    if (Unit* unit = FindUnit(adUnitId)) {
        unit->bannerWanted = false;
        UpdateBanner(*unit);
    }
}

void AdsSdk::DestroyBanner(std::string_view adUnitId) {
    Unit* unit = FindUnit(adUnitId);
    if (unit == nullptr || !unit->bannerCreated) return;
    // Moving the ticket on marks a load still under way as outdated, so its late result does not
    // belong to the next banner of this unit.
    ++unit->ticket;
    unit->bannerCreated = false;
    unit->bannerWanted = false;
    unit->creative.reset();
    unit->info.creativeId.clear();
    unit->info.state = AdUnitState::Idle;
    // With the creative and the wish both cleared, this call can only remove the view, not make
    // one.
    UpdateBanner(*unit);
}

// Puts the banner's view in line with what was asked: on screen while shown and loaded, with the latest ad.
void AdsSdk::UpdateBanner(Unit& unit) {
    // A view on screen is stale when it should be hidden or when it was made from another creative
    // than the unit now holds. Asking to show a banner already up with the same creative changes
    // nothing, so no second impression is counted.
    bool visible = unit.bannerWanted && unit.creative != nullptr;
    bool stale = unit.bannerRoot && (!visible || unit.bannerShowing != unit.creative);
    if (stale) {
        Destroy(unit.bannerRoot.Get());
        unit.bannerRoot = nullptr;
        unit.bannerView = {};
        unit.bannerShowing.reset();
    }
    if (!visible || unit.bannerRoot) return;
    unit.bannerView = _views->MakeBanner(Root(), *unit.creative, unit.position);
    unit.bannerRoot = unit.bannerView.root;
    unit.bannerShowing = unit.creative;
    // The handler keeps a copy of the identifier and looks the unit up when pressed. It clicks
    // bannerShowing, the creative the view was made from, whatever the unit has loaded since.
    unit.bannerView.creative->onClick.Bind([this, id = unit.info.adUnitId] {
        if (Unit* clicked = FindUnit(id)) ClickCreative(*clicked, *clicked->bannerShowing);
    });
    // Counted for each view made: show, hide and show again gives two displays and two
    // impressions.
    ++unit.info.displays;
    Report(*unit.creative, unit, "impression");
}

Button* AdsSdk::BannerButton(std::string_view adUnitId) const {
    Unit* unit = FindUnit(adUnitId);
    // The view's button is a plain pointer, so it is handed out only while bannerRoot says the
    // view still exists.
    return unit != nullptr && unit->bannerRoot ? unit->bannerView.creative : nullptr;
}
