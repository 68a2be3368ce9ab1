// The ad network's debugger: the list of its ad units and their states over the game.
#include "platform/sdk/ads/AdsSdk.h"

#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdkParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Text.h"


// Opening it while it is open does nothing. If its view was destroyed along with its parent, the
// leftover record has an empty root and is replaced by a new one.
void AdsSdk::ShowMediationDebugger() {
    if (_debugger && _debugger->root) return;
    _debugger = std::make_unique<Debugger>();
    _debugger->view = _views->MakeDebugger(Root());
    _debugger->root = _debugger->view.root;
    _debugger->view.close->onClick.Bind([this] { HideMediationDebugger(); });
    _debugger->view.focus->onBack.Bind([this] { HideMediationDebugger(); });
    _debugger->view.list->SetText(DebuggerText());
    // Stored together with the text it describes, so UpdateDebugger leaves the list alone until a
    // value in the digest changes.
    _debugger->digest = UnitsDigest();
}

void AdsSdk::HideMediationDebugger() {
    if (!_debugger) return;
    // The view may already be gone; the record is dropped either way, so the debugger can be
    // opened again.
    if (GameObject* root = _debugger->root.Get()) Destroy(root);
    _debugger.reset();
}

bool AdsSdk::IsMediationDebuggerShowing() const {
    return _debugger && _debugger->root;
}

Button* AdsSdk::DebuggerCloseButton() const {
    return IsMediationDebuggerShowing() ? _debugger->view.close : nullptr;
}

std::string AdsSdk::DebuggerText() const {
    std::string text = "Network: house ads, ";
    text += _initialized ? "initialised" : "not initialised";
    text += "\nFeed: ";
    std::string url = FeedUrl();
    text += url.empty() ? "none" : url;
    text += "\nAccount key: ";
    // Only whether a key is set is written, not the key itself, since this text is shown on
    // screen.
    text += _settings.sdkKey.empty() ? "not set" : "set";
    text += "\nUser consent: ";
    text += _hasUserConsent ? "yes" : "no";
    text += "\n\n";
    if (_units.empty()) text += "No ad units yet.";
    for (const auto& unit : _units) {
        const AdUnitInfo& info = unit->info;
        // The fixed text takes 65 characters and seven 32-bit numbers at most 11 each, 142 in all
        // with the terminator still to add, so 200 leaves room to spare.
        char counters[200];
        std::snprintf(counters, sizeof counters,
                      "   loads %d  fills %d  failed %d  shown %d  not shown %d  clicks %d  rewards %d",
                      info.loads, info.fills, info.loadFailures, info.displays, info.displayFailures,
                      info.clicks, info.rewards);
        text += info.adUnitId + " (" + std::string(ToString(info.format)) +
                "): " + std::string(ToString(info.state));
        if (!info.creativeId.empty()) text += ", " + info.creativeId;
        if (info.lastError != 0) text += ", last error " + std::string(AdErrorName(info.lastError));
        text += "\n";
        text += counters;
        text += "\n";
    }
    return text;
}

// Folds what the list shows of each unit's state, counters, last error and creative into one
// number, cheap enough to compare every frame. A new unit adds ten more values to the mix, so it
// changes the digest as well. Equal digests are taken to mean equal lists.
size_t AdsSdk::UnitsDigest() const {
    size_t digest = _initialized ? 1 : 0;
    // Multiplying before the exclusive or makes the order count: from 0, the values 2 then 3 give
    // 2000005, while 3 then 2 give 3000011. Overflow simply wraps, as size_t is unsigned; negative
    // error codes wrap in the same way when cast.
    auto mix = [&digest](size_t value) { digest = digest * 1000003u ^ value; };
    for (const auto& unit : _units) {
        const AdUnitInfo& info = unit->info;
        for (int value : {static_cast<int>(info.state), info.loads, info.fills, info.loadFailures,
                          info.displays, info.displayFailures, info.clicks, info.rewards, info.lastError})
            mix(static_cast<size_t>(value));
        // The creative is mixed by its hash, so a unit that swaps one creative for another is
        // noticed too.
        mix(std::hash<std::string_view>{}(info.creativeId));
    }
    return digest;
}

// The list is written again only when a unit changed, so an open debugger allocates nothing in between.
void AdsSdk::UpdateDebugger() {
    if (!IsMediationDebuggerShowing()) return;
    size_t digest = UnitsDigest();
    if (digest == _debugger->digest) return;
    _debugger->digest = digest;
    _debugger->view.list->SetText(DebuggerText());
}
