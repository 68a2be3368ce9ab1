/*
 * Translates item shapes and kinds to text and back through two constant tables, so that both
 * directions read the same pairs.
 */
#include "core/ItemKinds.h"

#include <array>
#include <utility>

namespace {

constexpr std::array SHAPES{std::pair{ItemShape::Cube, std::string_view("Cube")},
                            std::pair{ItemShape::Sphere, std::string_view("Sphere")},
                            std::pair{ItemShape::Cylinder, std::string_view("Cylinder")},
                            std::pair{ItemShape::Piramide, std::string_view("Piramide")}};
constexpr std::array KINDS{std::pair{ItemKind::Normal, std::string_view("Normal")},
                           std::pair{ItemKind::Obstacle, std::string_view("Obstacle")}};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::pair<E, std::string_view>, N>& names, E value) {
    // The views point at string literals and never dangle. A value outside the table, such as one
    // cast from a stray integer, gives "Unknown" instead of failing.
    for (const auto& [candidate, name] : names)
        if (candidate == value) return name;
    return "Unknown";
}

template <class E, size_t N>
std::optional<E> ValueOf(const std::array<std::pair<E, std::string_view>, N>& names, std::string_view text) {
    // The match is exact and case-sensitive: "Cube" gives ItemShape::Cube, while "cube", an empty
    // text or "Unknown" gives nullopt.
    for (const auto& [value, name] : names)
        if (name == text) return value;
    return std::nullopt;
}

}  // namespace

std::string_view ToString(ItemShape shape) {
    return NameOf(SHAPES, shape);
}

std::string_view ToString(ItemKind kind) {
    return NameOf(KINDS, kind);
}

std::optional<ItemShape> ParseItemShape(std::string_view name) {
    return ValueOf(SHAPES, name);
}

std::optional<ItemKind> ParseItemKind(std::string_view name) {
    return ValueOf(KINDS, name);
}
