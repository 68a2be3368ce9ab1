/*
 * Finds authored records by key: item templates through a map from shape to position in the list,
 * and levels by a range-checked index. A failed lookup gives null.
 */
#include "core/LevelData.h"

#include <string>

#include "platform/engine/Debug.h"

Level::ItemSave::ItemSave(Level::Item item, ItemKind type, Vector3 position, Vector3 rotation, Vector3 scale,
                          bool isStatic)
    : item(item), type(type), position(position), rotation(rotation), scale(scale), isStatic(isStatic) {}

void LevelItemsDatabase::Init() {
    if (items.empty()) return;
    itemsLink.clear();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Level::Item shape = items[static_cast<size_t>(i)].partType;
        // emplace keeps an existing entry: with Cube at positions 0 and 2, the link stays at 0.
        if (!itemsLink.emplace(shape, i).second)
            Debug::LogWarning("LevelItemsDatabase: shape " + std::string(ToString(shape)) +
                              " is listed twice; the first entry is used");
    }
}

const LevelItem* LevelItemsDatabase::GetItem(Level::Item itemType) {
    // Builds the link on first use if Init has not run. Entries added later are found only after
    // another Init.
    if (!items.empty() && itemsLink.empty()) Init();
    const auto found = itemsLink.find(itemType);
    // The link may be stale when entries were removed after Init.
    if (found == itemsLink.end() || found->second >= static_cast<int>(items.size())) return nullptr;
    // The pointer leads into the vector, so it must not be kept across changes to `items`.
    return &items[static_cast<size_t>(found->second)];
}

const Level* LevelsDatabase::GetLevelByIndex(int index) const {
    if (index < 0 || index >= LevelsAmount()) return nullptr;
    return &levels[static_cast<size_t>(index)];
}
