#pragma once
// content/ads.json: the ads manager's authored settings with its ad units (per format a default unit and
// named custom units, their pacing and ad-break timings) and the ad-break screen with its look.
#include <filesystem>

#include "ads/AdNetworksManager.h"
#include "ads/LoadingScreenPopup.h"

struct AdsContent {
    static constexpr const char* FILE_NAME = "ads.json";

    AdNetworksManager::Settings manager;
    LoadingScreenPopup::Settings adBreak;
};

// Throws ContentError naming the file, the record and the field.
AdsContent ReadAdsContent(const std::filesystem::path& folder);
