/*
 * Checks which colours reach the five scene materials when presets are applied. Each test builds a
 * controller around materials the fixture owns, triggers a preset through the static call or
 * InitMaterial, and decodes the colours back into preset and slot numbers. The order of presets
 * depends on the random state at the moment the controller wakes, so a test of that order must
 * seed before building it.
 */
#include <cstdint>
#include <vector>

#include "core/ColorsController.h"
#include "platform/engine/Random.h"
#include "platform/framework/Shuffle.h"
#include "platform/render/Material.h"
#include "support/EngineTest.h"

namespace {

class ColorsControllerTest : public EngineTest {
protected:
    // Preset k colours material slot s with red = k / 10 and green = s / 10, so that both the applied preset
    // and the slot each material took can be read back.
    static ColorsPreset Preset(int k, bool emission) {
        const auto save = [&](int slot) {
            return MaterialSave({k / 10.0f, slot / 10.0f, 0, 1}, {0, k / 10.0f, 0, 1}, emission);
        };
        return {save(0), save(1), save(2), save(3), save(4)};
    }

    // The object is inactive until the list and materials are set, because waking it shuffles the
    // presets. The controller gets plain pointers, so the materials must outlive its use of them.
    ColorsController& Make(std::vector<ColorsPreset> presets) {
        GameObject* object = GameObject::Create("Colors");
        object->SetActive(false);
        auto& colors = *object->AddComponent<ColorsController>();
        colors.presetsList = std::move(presets);
        colors.itemMaterial = &item;
        colors.obstacleMaterial = &obstacle;
        colors.groundMaterial = &ground;
        colors.bordersMaterial = &borders;
        colors.backSeaMaterial = &backSea;
        object->SetActive(true);
        return colors;
    }

    // Rounds, since a tenth stored as a float may come back slightly too small and would be cut to
    // the number below.
    static int Tenths(float value) { return static_cast<int>(value * 10 + 0.5f); }

    // The preset number each of the five materials shows.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (const Material* m : {&item, &obstacle, &ground, &borders, &backSea})
            shown.push_back(Tenths(m->MainColor().r));
        return shown;
    }

    Material item{"item"}, obstacle{"obstacle"}, ground{"ground"}, borders{"borders"}, backSea{"backSea"};
};

TEST_F(ColorsControllerTest, PresetsCycleInTheShuffledOrder) {
    constexpr std::uint32_t SEED = 7;
    std::vector<int> shuffled{1, 2, 3};
    Random::InitState(SEED);
    Shuffle(shuffled);
    // If the shuffle left the order as it was, a controller that never shuffled would pass too.
    ASSERT_NE(shuffled, (std::vector<int>{1, 2, 3})) << "pick a seed that reorders";
    // The same seed again, so that the controller draws the same numbers as the shuffle above.
    Random::InitState(SEED);
    Make({Preset(1, false), Preset(2, false), Preset(3, false)});

    // Six starts are two rounds of three presets: the second round repeats the first, without a
    // new shuffle.
    for (int start = 0; start < 6; ++start) {
        ColorsController::SetRandomPreset();
        EXPECT_EQ(Shown(), std::vector<int>(5, shuffled[static_cast<size_t>(start % 3)]))
            << "start " << start;
    }
    const Material* slots[] = {&item, &obstacle, &ground, &borders, &backSea};
    // Green holds the slot number, so a preset colour given to the wrong material shows up here.
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(Tenths(slots[slot]->MainColor().g), slot);
}

TEST_F(ColorsControllerTest, OneOrNoPresets) {
    ColorsController& one = Make({Preset(4, false)});
    for (int start = 0; start < 3; ++start) {
        // Whitened each time, so that the check fails unless the single preset is really applied
        // again.
        item.SetMainColor(Color::White());
        ColorsController::SetRandomPreset();
        EXPECT_EQ(one.currentPresetIndex, 0);
        EXPECT_EQ(Shown(), std::vector<int>(5, 4));
    }

    // The first controller has to go, because SetRandomPreset is static and the next call is meant
    // for the empty one.
    DestroyImmediate(&one.gameObject());
    for (Material* m : {&item, &obstacle, &ground, &borders, &backSea}) m->SetMainColor(Color::White());
    ColorsController& none = Make({});
    ColorsController::SetRandomPreset();
    EXPECT_EQ(none.currentPresetIndex, 0);
    EXPECT_EQ(Shown(), std::vector<int>(5, 10)) << "white everywhere: nothing applied";
}

TEST_F(ColorsControllerTest, AGlowSwitchedOffKeepsItsColour) {
    ColorsController& colors = Make({});
    const int emission = Shader::PropertyToID("_EmissionColor");
    EXPECT_EQ(colors.emissionColorID, emission);

    colors.InitMaterial(ground, Preset(3, true).ground);
    EXPECT_TRUE(ground.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(ground.GetColor(emission), (Color{0, 0.3f, 0, 1}));

    // Switching the glow off clears the keyword but leaves the emission colour at 0.3 instead of
    // writing this preset's 0.5. The main colour does change.
    colors.InitMaterial(ground, Preset(5, false).ground);
    EXPECT_FALSE(ground.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(ground.GetColor(emission), (Color{0, 0.3f, 0, 1}));
    EXPECT_EQ(Shown()[2], 5);
}

TEST_F(ColorsControllerTest, ItemMaterialsByType) {
    Make({});
    EXPECT_EQ(ColorsController::GetItemMaterial(ItemKind::Normal), &item);
    EXPECT_EQ(ColorsController::GetItemMaterial(ItemKind::Obstacle), &obstacle);
}

}  // namespace
