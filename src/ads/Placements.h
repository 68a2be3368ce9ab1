#pragma once
// The placement text that every show request carries: read once from remote configuration ("max_placement"),
// followed by any custom placements.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Placements {
public:
    static constexpr const char* PLACEMENT_KEY_REMOTE = "max_placement";

    // Reads the placement now if remote values are active, else once they become so.
    static void RetrievePlacements();
    static void OnFirebaseUpdate();
    static void Set(std::optional<std::string> plc);
    // "max_placement_invalid" until retrieved.
    static std::string Get();
    static std::string _GetPlacementsCust();
    // An empty identifier becomes "plc_" + the number of custom placements so far.
    static void AddPlacementCustom(const std::string& placement, std::string identifier);

    // Forgets everything, as at process start.
    static void Clear();

private:
    static inline std::optional<std::string> _placementCurrent;
    static inline bool _isRetrieved = false;
    // Insertion order is the order Get() lists them in.
    static inline std::optional<std::vector<std::pair<std::string, std::string>>> _placementsCustom;
    static inline unsigned long long _updateListener = 0;
};
