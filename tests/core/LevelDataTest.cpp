/*
 * Checks the static level data: the names that item shapes and kinds are written as, the lookup of
 * levels by number or index, and the lookup of item templates by shape. The template lookup goes
 * through a link table that the first request builds from the item list, so its tests change the
 * list before and after that first request. Nothing here runs a frame.
 */
#include <gtest/gtest.h>

#include "core/LevelData.h"
#include "platform/engine/GameObject.h"
#include "support/EngineTest.h"

namespace {

using Item = Level::Item;

TEST(ItemKindsTest, NamesReadBackAndUnknownNamesAreRefused) {
    for (Item shape : {Item::Cube, Item::Sphere, Item::Cylinder, Item::Piramide})
        EXPECT_EQ(ParseItemShape(ToString(shape)), shape);
    for (ItemKind kind : {ItemKind::Normal, ItemKind::Obstacle})
        EXPECT_EQ(ParseItemKind(ToString(kind)), kind);
    EXPECT_EQ(ToString(Item::Piramide), "Piramide");
    // Matching is exact, so case and a trailing space matter, and a refused name gives an empty
    // optional rather than a default shape.
    for (const char* wrong : {"Pyramid", "cube", "", "Cube "}) EXPECT_EQ(ParseItemShape(wrong), std::nullopt);
    EXPECT_EQ(ParseItemKind("obstacle"), std::nullopt);
}

TEST(LevelsDatabaseTest, LevelsByNumberWithinRangeOnly) {
    LevelsDatabase database;
    database.levels.resize(3);
    database.levels[0].editorName = "first";
    database.levels[2].editorName = "last";
    EXPECT_EQ(database.LevelsAmount(), 3);
    // Numbers start at 1 and indexes at 0, so three levels answer to numbers 1 to 3, and number 3
    // is levels[2].
    EXPECT_EQ(database.GetLevelByNumber(0), nullptr);
    EXPECT_EQ(database.GetLevelByNumber(4), nullptr);
    EXPECT_EQ(database.GetLevelByIndex(-1), nullptr);
    ASSERT_NE(database.GetLevelByNumber(1), nullptr);
    EXPECT_EQ(database.GetLevelByNumber(1)->editorName, "first");
    EXPECT_EQ(database.GetLevelByNumber(3)->editorName, "last");
    EXPECT_EQ(LevelsDatabase{}.GetLevelByNumber(1), nullptr);
}

class LevelItemsDatabaseTest : public EngineTest {};

TEST_F(LevelItemsDatabaseTest, LooksUpTemplatesByShape) {
    GameObject* cube = GameObject::CreateTemplate("Cube");
    GameObject* sphere = GameObject::CreateTemplate("Sphere");
    LevelItemsDatabase database;
    // Three entries hold two shapes; the second Sphere entry points to the cube, so a wrong choice
    // between the duplicates shows.
    database.items = {{Item::Sphere, sphere}, {Item::Cube, cube}, {Item::Sphere, cube}};

    ASSERT_NE(database.GetItem(Item::Cube), nullptr) << "the first lookup builds the link";
    EXPECT_EQ(database.GetItem(Item::Cube)->templateObject, cube);
    EXPECT_EQ(database.GetItem(Item::Sphere)->templateObject, sphere)
        << "a repeated shape keeps its first entry";
    EXPECT_TRUE(log.Contains("shape Sphere is listed twice"));
    EXPECT_EQ(database.GetItem(Item::Piramide), nullptr);
    EXPECT_EQ(database.itemsLink.size(), 2u);

    database.items.clear();
    EXPECT_EQ(database.GetItem(Item::Cube), nullptr) << "a link left from removed entries finds nothing";
}

TEST_F(LevelItemsDatabaseTest, AnEmptyDatabaseFindsNothingAndStaysUnlinked) {
    LevelItemsDatabase database;
    EXPECT_EQ(database.GetItem(Item::Cube), nullptr);
    database.Init();
    EXPECT_TRUE(database.itemsLink.empty());
}

}  // namespace
