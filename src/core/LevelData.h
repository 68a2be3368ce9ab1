#pragma once
// The authored level records and the two databases that hold them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ItemKinds.h"
#include "platform/engine/Math.h"
#include "platform/framework/IInitializable.h"

class GameObject;

class Level {
public:
    using Item = ItemShape;

    // One placement of an item.
    class ItemSave {
    public:
        ItemSave() = default;
        ItemSave(Level::Item item, ItemKind type, Vector3 position, Vector3 rotation, Vector3 scale,
                 bool isStatic);

        ItemShape item = ItemShape::Cube;
        ItemKind type = ItemKind::Normal;
        Vector3 position;
        Vector3 rotation;  // world Euler angles, degrees
        Vector3 scale = Vector3::One();
        bool isStatic = false;
    };


    std::string editorName;
    std::vector<ItemSave> items;
};

// Which template makes the items of one shape; the template's name is also its pool's name.
class LevelItem {
public:
    LevelItem(Level::Item partType, GameObject* templateObject)
        : partType(partType), templateObject(templateObject) {}

    Level::Item partType;
    GameObject* templateObject;
};

class LevelItemsDatabase : public IInitializable {
public:
    void Init() override;
    // Null when the database holds no entry for the shape.
    const LevelItem* GetItem(Level::Item itemType);

    std::vector<LevelItem> items;
    std::map<Level::Item, int> itemsLink;
};

class LevelsDatabase {
public:
    int LevelsAmount() const { return static_cast<int>(levels.size()); }
    // Null outside 0 .. LevelsAmount() - 1.
    const Level* GetLevelByIndex(int index) const;
    const Level* GetLevelByNumber(int number) const { return GetLevelByIndex(number - 1); }

    std::vector<Level> levels;
};
