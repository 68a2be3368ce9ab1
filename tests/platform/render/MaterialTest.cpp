/*
 * Checks that a material keeps its keywords and colour properties apart, and that renderers copied
 * from a template share one material while each finds the MeshFilter on its own object. Colours
 * are stored under integer identifiers that Shader hands out for property names.
 */
#include <memory>

#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"

namespace {

TEST(MaterialTest, KeywordsSwitchOnAndOffOnce) {
    Material material("items");
    EXPECT_FALSE(material.IsKeywordEnabled("_EMISSION"));
    material.EnableKeyword("_EMISSION");
    // Enabling is not counted: after two calls a single DisableKeyword switches the keyword off.
    material.EnableKeyword("_EMISSION");
    EXPECT_TRUE(material.IsKeywordEnabled("_EMISSION"));
    // A mere prefix of an enabled keyword must not match.
    EXPECT_FALSE(material.IsKeywordEnabled("_EMISSIO"));
    material.DisableKeyword("_EMISSION");
    EXPECT_FALSE(material.IsKeywordEnabled("_EMISSION"));
    material.DisableKeyword("_NEVER_ON");
}

TEST(MaterialTest, ColourPropertiesGoByIdentifierAndSurviveTheKeyword) {
    int emission = Shader::PropertyToID("_EmissionColor");
    int other = Shader::PropertyToID("_RimColor");
    // The name is put together at run time, so the identifier has to depend on the text and not on
    // the address of a literal.
    EXPECT_EQ(Shader::PropertyToID(std::string("_Emission") + "Color"), emission);
    EXPECT_NE(emission, other);
    EXPECT_NE(emission, 0);

    Material material("ground");
    // A property that was not set reads as clear.
    EXPECT_EQ(material.GetColor(emission), Color::Clear());
    material.SetColor(emission, {1, 0.5f, 0});
    material.SetColor(other, {0, 0, 1});
    // Overwrites the first value, and the other property must not be touched by it.
    material.SetColor(emission, {0, 1, 0});
    EXPECT_EQ(material.GetColor(emission), (Color{0, 1, 0}));
    EXPECT_EQ(material.GetColor(other), (Color{0, 0, 1}));
    // Switching the glow off leaves its colour in place.
    material.EnableKeyword("_EMISSION");
    material.DisableKeyword("_EMISSION");
    EXPECT_EQ(material.GetColor(emission), (Color{0, 1, 0}));
    EXPECT_EQ(material.MainColor(), Color::White());
}

class MeshRendererTest : public EngineTest {};

TEST_F(MeshRendererTest, CopiesOfATemplateShareTheMaterialAndFindTheirOwnMeshHolder) {
    auto material = std::make_shared<Material>("items");
    GameObject* original = GameObject::CreateTemplate("cube");
    original->AddComponent<MeshFilter>(std::make_shared<Mesh>());
    original->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    GameObject* a = GameObject::Instantiate(*original);
    GameObject* b = GameObject::Instantiate(*original);
    // Set after the copies were made, so the red can reach them only through the shared material.
    material->SetMainColor({1, 0, 0});
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->SharedMaterial()->MainColor(), (Color{1, 0, 0}));
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->SharedMaterial(), material);
    // The copy must not keep pointing at the template's MeshFilter.
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->Filter(), a->GetComponent<MeshFilter>());
    EXPECT_EQ(GameObject::Create("bare")->AddComponent<MeshRenderer>()->Filter(), nullptr);
}

}  // namespace
