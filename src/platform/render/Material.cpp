/*
 * Gives property names process-wide integer ids and keeps a material's keywords and colours in
 * small lists searched from the front. Colours are stored under those ids, so one id works for
 * every material.
 */
#include "platform/render/Material.h"

#include <algorithm>

namespace {
// Identifiers are positions in this list plus one, so 0 never names a property.
std::vector<std::string>& PropertyNames() {
    // Built on first call, so ids can be requested during static initialisation.
    static std::vector<std::string> names;
    return names;
}
}  // namespace

int Shader::PropertyToID(std::string_view name) {
    auto& names = PropertyNames();
    auto it = std::find(names.begin(), names.end(), name);
    // Taking the iterator from insert keeps it valid if the list reallocates. The first name gets
    // 1, the second 2, and repeats get their old id.
    if (it == names.end()) it = names.insert(names.end(), std::string(name));
    return static_cast<int>(it - names.begin()) + 1;
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!IsKeywordEnabled(keyword)) _keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(_keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

void Material::SetColor(int propertyId, Color color) {
    for (auto& property : _colors)
        if (property.id == propertyId) {
            property.value = color;
            return;
        }
    _colors.push_back({propertyId, color});
}

Color Material::GetColor(int propertyId) const {
    for (const auto& property : _colors)
        if (property.id == propertyId) return property.value;
    // A colour never set reads as clear.
    return Color::Clear();
}
