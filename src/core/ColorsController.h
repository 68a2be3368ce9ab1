/*
 * Pairs each material with a saved look and remembers the place in the preset list between level
 * starts. The static methods go through the instance that Awake sets, so their callers need no
 * pointer to the controller.
 */
#pragma once
// Colour schemes: the authored presets are shuffled once and applied in turn, one per level start, to the
// five shared materials.
#include <vector>

#include "core/ItemKinds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class Material;

struct MaterialSave {
    MaterialSave() = default;
    MaterialSave(Color albedo, Color emission, bool emissionEnabled)
        : albedo(albedo), emission(emission), emissionEnabled(emissionEnabled) {}

    Color albedo = Color::White();
    // Written only when emissionEnabled is true; otherwise the material keeps the emission colour
    // it had.
    Color emission = Color::White();
    bool emissionEnabled = false;
};

struct ColorsPreset {
    MaterialSave item, obstacle, ground, borders, backSea;
};

class ColorsController : public Copyable<ColorsController> {
public:
    static inline Ref<ColorsController> instance;

    // Authored.
    std::vector<ColorsPreset> presetsList;
    Material* itemMaterial = nullptr;
    Material* obstacleMaterial = nullptr;
    Material* groundMaterial = nullptr;
    Material* bordersMaterial = nullptr;
    Material* backSeaMaterial = nullptr;

    // Stepped before use, so -1 makes the first preset applied the one at 0.
    int currentPresetIndex = -1;
    int emissionColorID = 0;

    static void SetRandomPreset();
    void SetPreset(const ColorsPreset& colorsPreset);
    void InitMaterial(Material& material, const MaterialSave& save);
    static Material* GetItemMaterial(ItemKind type);

    void Awake() override;
};
