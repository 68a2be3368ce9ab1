#pragma once
// The shape and the kind of a level item. They live here so that the level records and the item component
// can both name them; the game refers to them as Level::Item and LevelItemBehaviour::ItemType.
#include <optional>
#include <string_view>

enum class ItemShape { Cube = 0, Sphere = 1, Cylinder = 2, Piramide = 3 };
constexpr int ITEM_SHAPE_COUNT = 4;
enum class ItemKind { Normal = 0, Obstacle = 1 };

std::string_view ToString(ItemShape shape);
std::string_view ToString(ItemKind kind);
std::optional<ItemShape> ParseItemShape(std::string_view name);
std::optional<ItemKind> ParseItemKind(std::string_view name);
