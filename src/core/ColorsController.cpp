/*
 * Applies colour presets by writing their saved looks into the materials, and hands out the
 * material an item is drawn with. Awake must run first: it sets the instance the static methods
 * look up, resolves the emission property and shuffles the presets. Later calls only step through
 * that order.
 */
#include "core/ColorsController.h"

#include <string>

#include "platform/framework/Shuffle.h"
#include "platform/render/Material.h"
#include "util/SceneRole.h"

namespace {

constexpr std::string_view SELF = "ColorsController";
constexpr std::string_view EMISSION_KEYWORD = "_EMISSION";
constexpr std::string_view EMISSION_COLOR = "_EmissionColor";

}  // namespace

void ColorsController::Awake() {
    instance = this;
    emissionColorID = Shader::PropertyToID(EMISSION_COLOR);
    Shuffle(presetsList);
}

void ColorsController::SetRandomPreset() {
    ColorsController* self = SceneRole(instance, SELF);
    if (self == nullptr) return;
    // From -1, three presets come up as 0, 1, 2, 0; wrapping does not shuffle them again.
    ++self->currentPresetIndex;
    if (self->currentPresetIndex >= static_cast<int>(self->presetsList.size())) self->currentPresetIndex = 0;
    // Without presets the materials keep the colours they have.
    if (self->presetsList.empty()) return;
    self->SetPreset(self->presetsList[static_cast<size_t>(self->currentPresetIndex)]);
}

void ColorsController::SetPreset(const ColorsPreset& colorsPreset) {
    const struct {
        Material* material;
        const MaterialSave& save;
        std::string_view name;
    } targets[] = {
        {itemMaterial, colorsPreset.item, "item"},
        {obstacleMaterial, colorsPreset.obstacle, "obstacle"},
        {groundMaterial, colorsPreset.ground, "ground"},
        {bordersMaterial, colorsPreset.borders, "borders"},
        {backSeaMaterial, colorsPreset.backSea, "backSea"},
    };
    for (const auto& target : targets) {
        // A missing material is reported and skipped, so the others still get their colours.
        if (target.material != nullptr)
            InitMaterial(*target.material, target.save);
        else
            Debug::LogError("ColorsController: no " + std::string(target.name) + " material");
    }
}

void ColorsController::InitMaterial(Material& material, const MaterialSave& save) {
    material.SetMainColor(save.albedo);
    if (save.emissionEnabled) {
        material.EnableKeyword(EMISSION_KEYWORD);
        material.SetColor(emissionColorID, save.emission);
    } else {
        // The old emission colour stays in the material and is only switched off.
        material.DisableKeyword(EMISSION_KEYWORD);
    }
}

Material* ColorsController::GetItemMaterial(ItemKind type) {
    const ColorsController* self = SceneRole(instance, SELF);
    if (self == nullptr) return nullptr;
    // Every kind but Obstacle gets the item material.
    return type == ItemKind::Obstacle ? self->obstacleMaterial : self->itemMaterial;
}
