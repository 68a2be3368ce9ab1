/*
 * Keeps the placement text in static state shared by all ad units. RetrievePlacements either sets
 * the remote value at once or leaves a listener that calls it again after the update, and Get
 * joins the value with the custom entries on each request.
 */
#include "ads/Placements.h"

#include <algorithm>

#include "services/FirebaseRemoteConfigController.h"
#include "util/QuillKit.h"

using QuillKit::QuillDebug;

void Placements::RetrievePlacements() {
    FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
    if (remote == nullptr) return;
    if (remote->isUpdated()) {
        // Without a value the placement is empty: an absent default.
        Set(remote->GetValue<std::string>(PLACEMENT_KEY_REMOTE, std::string()));
        return;
    }
    // The zero test keeps repeated calls from adding a second listener.
    if (_updateListener == 0) _updateListener = remote->onUpdated += OnFirebaseUpdate;
}

void Placements::OnFirebaseUpdate() {
    if (FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance())
        remote->onUpdated -= _updateListener;
    // Zeroed before the retry, so that RetrievePlacements can subscribe again if the values are
    // still not active.
    _updateListener = 0;
    RetrievePlacements();
}

void Placements::Set(std::optional<std::string> plc) {
    // Set even when plc holds nothing: Get then starts from an empty text instead of the invalid
    // marker.
    _isRetrieved = true;
    _placementCurrent = std::move(plc);
    QuillDebug::Log("Retrieved placement: " + _placementCurrent.value_or(""));
}

std::string Placements::Get() {
    if (!_isRetrieved) return "max_placement_invalid";
    // A placement "shop" with custom entries "level" and "3" gives "shop|level 3".
    return _placementCurrent.value_or("") + _GetPlacementsCust();
}

std::string Placements::_GetPlacementsCust() {
    if (!_placementsCustom) _placementsCustom.emplace();
    std::string result;
    if (!_placementsCustom->empty()) {
        result = "|";
        for (size_t i = 0; i < _placementsCustom->size(); ++i) {
            if (i > 0) result += ' ';
            result += (*_placementsCustom)[i].second;
        }
    }
    QuillDebug::Log("Placement custom: " + result);
    return result;
}

void Placements::AddPlacementCustom(const std::string& placement, std::string identifier) {
    if (!_placementsCustom) _placementsCustom.emplace();
    auto& entries = *_placementsCustom;
    if (identifier.empty()) identifier = "plc_" + std::to_string(entries.size());
    // A known identifier has its text replaced in place and keeps its position in the list.
    auto found =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == identifier; });
    if (found != entries.end())
        found->second = placement;
    else
        entries.emplace_back(std::move(identifier), placement);
}

void Placements::Clear() {
    _updateListener = 0;
    _placementCurrent.reset();
    _isRetrieved = false;
    _placementsCustom.reset();
}
