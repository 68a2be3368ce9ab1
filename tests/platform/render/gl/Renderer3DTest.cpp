/*
 * Renders small scenes through the engine into an offscreen target and compares single pixels with
 * colours worked out on the CPU. Each test places a camera and some visuals, calls Render, and
 * then looks up pixels by projecting world points through that same camera. Shade holds the
 * expected lighting formula and PixelNear the rounding tolerance, so most expectations are a
 * combination of the two. The GL target is shared by the whole suite, while the camera, the
 * lighting and the last picture belong to one test. Frame statistics, cached mesh counts and log
 * messages cover what pixels can't show.
 */
#include "platform/render/gl/Renderer3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/HoleMeshes.h"
#include "core/HoleObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlApi.h"
#include "support/EngineTest.h"
#include "support/gl/GlTestContext.h"

namespace {

// Side of the square target in pixels. The same number goes to Screen, so that projected points
// and pixels read back share one coordinate system.
constexpr int SIZE = 96;
constexpr Color BACKGROUND{0.2f, 0.3f, 0.5f};
constexpr Color LIGHT{0.5f, 0.5f, 0.5f};
constexpr Color AMBIENT{0.3f, 0.3f, 0.3f};

// Straight down, so a face's shade tells at once whether it looks up, sideways or down.
SceneLighting TestLighting() {
    SceneLighting lighting;
    lighting.lightDirection = Vector3::Down();
    lighting.lightColor = LIGHT;
    lighting.ambientColor = AMBIENT;
    // The fade runs from y = 0 down to y = -1. A test that looks at something deeper must expect
    // black, switch the fade off or use a material that opts out.
    lighting.fadeStartY = 0;
    lighting.fadeDepth = 1;
    return lighting;
}

// The colour a lit surface should have: albedo times ambient plus diffuse light, all scaled by
// `keep`, the part the depth fade leaves. An albedo of 0.9 gives 0.9 * (0.3 + 0.5) = 0.72 when
// facing the light and 0.27 when lit by the ambient only.
Color Shade(Color albedo, float diffuse, float keep = 1) {
    auto channel = [&](float a, float ambient, float light) {
        return a * (ambient + light * diffuse) * keep;
    };
    return {channel(albedo.r, AMBIENT.r, LIGHT.r), channel(albedo.g, AMBIENT.g, LIGHT.g),
            channel(albedo.b, AMBIENT.b, LIGHT.b)};
}

// The sum may exceed 1; PixelNear clamps it before comparing.
Color Plus(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

::testing::AssertionResult PixelNear(Color actualColor, Color expected, int tolerance = 3) {
    // Only the expected colour is clamped, because it is computed without a limit while a pixel
    // can't be brighter than full. The tolerance counts steps of 1/255 in each channel, so the
    // default of 3 allows about 0.012.
    const int e[3] = {static_cast<int>(std::lround(Mathf::Clamp01(expected.r) * 255)),
                      static_cast<int>(std::lround(Mathf::Clamp01(expected.g) * 255)),
                      static_cast<int>(std::lround(Mathf::Clamp01(expected.b) * 255))};
    const int a[3] = {static_cast<int>(std::lround(actualColor.r * 255)),
                      static_cast<int>(std::lround(actualColor.g * 255)),
                      static_cast<int>(std::lround(actualColor.b * 255))};
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - e[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << a[0] << ", " << a[1] << ", " << a[2] << "), expected about (" << e[0]
                   << ", " << e[1] << ", " << e[2] << ")";
    return ::testing::AssertionSuccess();
}

std::shared_ptr<Material> MakeMaterial(Color color) {
    auto material = std::make_shared<Material>();
    material->SetMainColor(color);
    return material;
}

// A square on the ground plane facing up, from min to min + size on x and z.
std::shared_ptr<Mesh> GroundQuad(Vector2 min, float size) {
    auto mesh = std::make_shared<Mesh>();
    // The y of the Vector2 becomes the world's z.
    const Vector3 v[4] = {{min.x, 0, min.y},
                          {min.x, 0, min.y + size},
                          {min.x + size, 0, min.y + size},
                          {min.x + size, 0, min.y}};
    // Clockwise seen from above, which makes the top the front. With min at the origin and size 1,
    // the first triangle's edges are (0, 0, 1) and (1, 0, 1), and their cross product is (0, 1,
    // 0).
    const int t[6] = {0, 1, 2, 0, 2, 3};
    const Vector3 n[4] = {Vector3::Up(), Vector3::Up(), Vector3::Up(), Vector3::Up()};
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->SetNormals(n);
    return mesh;
}

// Fixture for one camera and one picture at a time. Call FrontCamera or TopCamera first, then
// MakeVisual, then Render; PixelOf and Centre read the picture of the latest Render.
class Renderer3DTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        // Where no context can be made, the target stays null, and SetUp takes that as the sign to
        // skip.
        if (gltest::MakeContextCurrent()) target = new gltest::OffscreenTarget(SIZE, SIZE);
    }
    static void TearDownTestSuite() {
        delete target;
        target = nullptr;
    }

    void SetUp() override {
        // The skip returns from SetUp and the test body doesn't run, so `renderer` is still null
        // when TearDown is called. TearDown therefore touches only Screen.
        if (target == nullptr) GTEST_SKIP() << "no GL context can be made here";
        Screen::SetResolution(SIZE, SIZE);
        // The engine owns the renderer; this pointer is only borrowed for the test.
        renderer = &engine.System<Renderer3D>();
        renderer->SetLighting(TestLighting());
    }
    // The resolution is set on Screen itself rather than on the fixture, so it has to be put back
    // for the tests that follow.
    void TearDown() override { Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    // Also remembers the camera for PixelOf, so a second call would move all later lookups to the
    // new one. FrontCamera's pitch of 36.87 degrees is the arctangent of 3/4: from 3 up and 4 back
    // it aims exactly at the origin.
    Camera* MakeCamera(Vector3 position, Vector3 eulerAngles) {
        GameObject* object = GameObject::Create("Camera");
        object->transform().SetPosition(position);
        object->transform().SetEulerAngles(eulerAngles);
        camera = object->AddComponent<Camera>();
        camera->SetBackgroundColor(BACKGROUND);
        return camera;
    }
    // Looking down at the origin from the front and above, seeing the tops and the -z sides.
    Camera* FrontCamera() { return MakeCamera({0, 3, -4}, {36.87f, 0, 0}); }
    // Straight down onto the origin.
    Camera* TopCamera(float height = 3) { return MakeCamera({0, height, 0}, {90, 0, 0}); }

    // A null mesh or material is passed on as it is, which the test of what gets drawn relies on.
    GameObject* MakeVisual(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, Vector3 position,
                           Vector3 scale = Vector3::One()) {
        GameObject* object = GameObject::Create("Visual");
        object->transform().SetPosition(position);
        object->transform().SetLocalScale(scale);
        object->AddComponent<MeshFilter>(std::move(mesh));
        object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
        return object;
    }

    // Runs one engine frame, takes a copy of the target and checks that GL recorded no error on
    // the way. Changes made to the scene afterwards don't show in `pixels` until the next call.
    void Render() {
        Frames(1);
        pixels = target->Read();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Needs a camera and a finished Render. It reads whatever was drawn at the point's pixel, so
    // the caller must choose a point that nothing covers. A point off the screen is clamped to the
    // border and gives an edge pixel instead of an error.
    Color PixelOf(Vector3 world) const {
        const Vector3 p = camera->WorldToScreenPoint(world);
        return pixels.At(std::clamp(static_cast<int>(p.x), 0, SIZE - 1),
                         std::clamp(static_cast<int>(p.y), 0, SIZE - 1));
    }
    Color Centre() const { return pixels.At(SIZE / 2, SIZE / 2); }

    // One target for the suite, made in SetUpTestSuite and deleted in TearDownTestSuite; the tests
    // only read through it.
    static inline gltest::OffscreenTarget* target = nullptr;
    gltest::Pixels pixels;
    Renderer3D* renderer = nullptr;
    Camera* camera = nullptr;
};

TEST_F(Renderer3DTest, LightsEachFaceByItsNormalOverTheCameraBackground) {
    FrontCamera();
    const Color albedo{1.0f, 0.5f, 0.25f};
    MakeVisual(Primitives::Cube(), MakeMaterial(albedo), {0, 0.5f, 0});
    Render();

    // The cube stands on the ground from y = 0 to 1, so this is the middle of its top. The light
    // comes straight down, which gives full diffuse: (0.8, 0.4, 0.2).
    EXPECT_TRUE(PixelNear(PixelOf({0, 1, 0}), Shade(albedo, 1))) << "top, facing the light";
    EXPECT_TRUE(PixelNear(PixelOf({0, 0.5f, -0.5f}), Shade(albedo, 0))) << "front, lit by the ambient only";
    // The cube stays clear of the corners, so they must hold the camera's own background colour,
    // within one step.
    for (auto [x, y] : {std::pair{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}})
        EXPECT_TRUE(PixelNear(pixels.At(x, y), BACKGROUND, 1)) << "corner " << x << ", " << y;
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 1);
    // Six faces of two triangles each.
    EXPECT_EQ(renderer->LastFrameStats().triangles, 12);
}

TEST_F(Renderer3DTest, NormalsFollowRotationAndNonUniformScale) {
    FrontCamera();
    const Color albedo{0.8f, 0.8f, 0.8f};
    // Stretched upward, the pyramid's sides get steeper: a normal transformed like a point would lean the
    // wrong way and take too much of the light from above.
    GameObject* pyramid = MakeVisual(Primitives::Pyramid(), MakeMaterial(albedo), {0, 1, 0}, {1, 2, 1});
    // Tilted and turned as well as stretched, so that rotation and scale have to work together.
    // Before the turn, a stretched side's true normal has a y of about 0.24; transforming the
    // normal like a point would give 0.71 and a far brighter side.
    pyramid->transform().SetEulerAngles({-15, 30, 0});
    Render();

    const Transform& t = pyramid->transform();
    const Vector3 apex = t.TransformPoint({0, 0.5f, 0});
    const Vector3 cameraPosition = camera->transform().Position();
    const Vector3 base[4] = {
        {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}};
    int checked = 0;
    for (int k = 0; k < 4; ++k) {
        // The transformed corners include the scale, so a normal built from them is the true one
        // and doesn't depend on the mesh's stored normals. The index wraps, joining the last base
        // corner to the first.
        const Vector3 p = t.TransformPoint(base[k]), q = t.TransformPoint(base[(k + 1) % 4]);
        const Vector3 centroid = (p + q + apex) / 3.0f;
        Vector3 normal = Vector3::Cross(q - p, apex - p).Normalized();
        // The order of the corners doesn't settle which way the cross product points. The solid is
        // convex around its origin, so the outward normal is the one leading away from the
        // object's position.
        if (Vector3::Dot(normal, centroid - t.Position()) < 0) normal = -normal;
        // Only the sides turned well toward the camera have a clean pixel at their centroid.
        if (Vector3::Dot(normal, (cameraPosition - centroid).Normalized()) < 0.3f) continue;
        // With the light straight down, the diffuse part is just the normal's y, and a side that
        // looks downward gets none.
        EXPECT_TRUE(PixelNear(PixelOf(centroid), Shade(albedo, std::max(normal.y, 0.0f)))) << "side " << k;
        ++checked;
    }
    // The loop may skip sides, so this makes sure that at least one was really compared.
    EXPECT_GE(checked, 1);
}

TEST_F(Renderer3DTest, AddsTheEmissionColourOnlyWhileItsKeywordIsOn) {
    FrontCamera();
    const Color albedo{0.5f, 0.5f, 0.5f}, glow{0.1f, 0.4f, 0};
    auto material = MakeMaterial(albedo);
    // The colour is set before the keyword is on, so the first picture shows that a stored
    // emission colour alone changes nothing.
    material->SetColor(Shader::PropertyToID("_EmissionColor"), glow);
    MakeVisual(Primitives::Cube(), material, {0, 0.5f, 0});
    const Vector3 front{0, 0.5f, -0.5f};

    Render();
    EXPECT_TRUE(PixelNear(PixelOf(front), Shade(albedo, 0))) << "keyword off";
    material->EnableKeyword("_EMISSION");
    Render();
    // Emission is added after the lighting: 0.15 + (0.1, 0.4, 0) gives (0.25, 0.55, 0.15). The
    // material was changed in place, so the next frame must pick up the keyword.
    EXPECT_TRUE(PixelNear(PixelOf(front), Plus(Shade(albedo, 0), glow))) << "keyword on";
}

TEST_F(Renderer3DTest, DarkensWithDepthBelowTheGroundUnlessTheMaterialOptsOut) {
    TopCamera(4);
    const Color albedo{0.9f, 0.9f, 0.9f};
    auto fading = MakeMaterial(albedo);
    auto unfaded = MakeMaterial(albedo);
    unfaded->EnableKeyword(NO_DEPTH_FADE_KEYWORD);
    // Tops at y = 0.5, -0.5 (half way down the fade) and -1.5 (past it).
    MakeVisual(Primitives::Cube(), fading, {-1.2f, 0, 0});
    MakeVisual(Primitives::Cube(), fading, {0, -1, 0});
    MakeVisual(Primitives::Cube(), fading, {1.2f, -2, 0});
    // At the same depth as the black cube, so the keyword alone accounts for the difference.
    MakeVisual(Primitives::Cube(), unfaded, {0, -2, 1.2f});
    Render();

    EXPECT_TRUE(PixelNear(PixelOf({-1.2f, 0.5f, 0}), Shade(albedo, 1))) << "above the ground";
    // Half way down, a quarter of the light is left, the square of the remaining 0.5. A linear
    // fade would leave 0.36 instead of 0.18 and fail.
    EXPECT_TRUE(PixelNear(PixelOf({0, -0.5f, 0}), Shade(albedo, 1, 0.25f))) << "half way down";
    EXPECT_TRUE(PixelNear(PixelOf({1.2f, -1.5f, 0}), Color::Black())) << "below the fade";
    EXPECT_TRUE(PixelNear(PixelOf({0, -1.5f, 1.2f}), Shade(albedo, 1))) << "opted out";

    SceneLighting noFade = TestLighting();
    // A depth of zero means no fade at all, so even the cube past the old end gets its full colour
    // back.
    noFade.fadeDepth = 0;
    renderer->SetLighting(noFade);
    Render();
    EXPECT_TRUE(PixelNear(PixelOf({1.2f, -1.5f, 0}), Shade(albedo, 1))) << "fade switched off";
}

TEST_F(Renderer3DTest, DepthDecidesWhatShowsWhateverTheDrawOrder) {
    FrontCamera();
    const Color nearColor{0.9f, 0.1f, 0.1f}, farColor{0.1f, 0.9f, 0.1f};
    const std::shared_ptr<Material> materials[2] = {MakeMaterial(nearColor), MakeMaterial(farColor)};
    // The draw order follows the materials, so swapping them makes one of the rounds draw the far cube last.
    for (int nearIndex : {0, 1}) {
        // Clears the cubes of the round before, so each picture holds only its own two. The camera
        // has no MeshRenderer and stays.
        for (MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>()) DestroyImmediate(&r->gameObject());
        // The materials swap places between rounds but the colours don't: the near cube is red in
        // both, so one expectation serves for both.
        materials[nearIndex]->SetMainColor(nearColor);
        materials[1 - nearIndex]->SetMainColor(farColor);
        MakeVisual(Primitives::Cube(), materials[nearIndex], {0, 0.5f, -1});
        // Tall and wide behind it, filling the view around the near cube.
        MakeVisual(Primitives::Cube(), materials[1 - nearIndex], {0, -1, 1}, {3, 6, 1});
        Render();
        // The near cube is centred on z = -1, so its front is at z = -1.5. That face looks
        // sideways and gets the ambient light only.
        EXPECT_TRUE(PixelNear(PixelOf({0, 0.5f, -1.5f}), Shade(nearColor, 0))) << "round " << nearIndex;
    }
}

TEST_F(Renderer3DTest, DrawsFrontFacesOnlySoTheHoleWallsShowFromAbove) {
    TopCamera();
    const Color albedo{0.9f, 0.9f, 0.9f};
    // The quad faces up; seen from below it is culled.
    MakeVisual(GroundQuad({-1.6f, -1.6f}, 0.7f), MakeMaterial(albedo), {0, 0, 0});
    // Half a turn about z changes the sign of x and leaves z alone, so the centre moves from
    // (1.25, 0, 1.25) to (-1.25, 0, 1.25), the second point checked below.
    MakeVisual(GroundQuad({0.9f, 0.9f}, 0.7f), MakeMaterial(albedo), {0, 0, 0})
        ->transform()
        .SetEulerAngles({0, 0, 180});  // now over x -1.6 .. -0.9, facing down
    // The wall's inside faces the axis; seen from above only the inner side of the tube is drawn.
    SceneLighting noFade = TestLighting();
    // The wall hangs below the ground, where the fade would darken it and blur the comparison with
    // plain ambient light.
    noFade.fadeDepth = 0;
    renderer->SetLighting(noFade);
    MakeVisual(HoleMeshes::Wall(), MakeMaterial(albedo), {0, 0, 0}, {1.6f, 1, 1.6f});
    Render();

    EXPECT_TRUE(PixelNear(PixelOf({-1.25f, 0, -1.25f}), Shade(albedo, 1))) << "quad facing the camera";
    EXPECT_TRUE(PixelNear(PixelOf({-1.25f, 0, 1.25f}), BACKGROUND, 1)) << "quad turned away";
    // Just inside the rim the camera looks at the wall's inner face, lit sideways (ambient only).
    EXPECT_TRUE(PixelNear(PixelOf({0.75f, -0.05f, 0}), Shade(albedo, 0))) << "the wall's inside";
    EXPECT_TRUE(PixelNear(Centre(), BACKGROUND, 1)) << "through the open tube";
}

TEST_F(Renderer3DTest, TheHoleFloorHidesTheSeaBelowTheGround) {
    TopCamera();
    const Color sea{0.1f, 0.5f, 0.8f};
    auto seaMaterial = MakeMaterial(sea);
    // Without the opt-out the sea at y = -1.5 would fade to black, and the picture would look the
    // same with or without the floor.
    seaMaterial->EnableKeyword(NO_DEPTH_FADE_KEYWORD);
    MakeVisual(GroundQuad({-4, -4}, 8), seaMaterial, {0, -1.5f, 0});
    auto wallMaterial = MakeMaterial(Color::FromHex(0x15171F));
    GameObject* hole = MakeVisual(HoleMeshes::Wall(), wallMaterial, {0, 0, 0});
    Render();
    EXPECT_TRUE(PixelNear(Centre(), Shade(sea, 1))) << "the sea shows through the open tube";

    HoleObject::CreateFloor(hole->transform(), wallMaterial, 1.2f);
    Render();
    // Even with ambient light alone, the brightest channel of this material, 0x1F = 31, would come
    // out at about 9. Black within 3 steps therefore also needs the depth fade to work on the
    // floor.
    EXPECT_TRUE(PixelNear(Centre(), Color::Black())) << "the floor closes it";
}

TEST_F(Renderer3DTest, MaterialsAndMeshesStayWithTheirObjectsWhenGrouped) {
    TopCamera(6);
    const Color colors[2] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.9f}};
    const std::shared_ptr<Material> materials[2] = {MakeMaterial(colors[0]), MakeMaterial(colors[1])};
    const std::shared_ptr<Mesh> meshes[2] = {Primitives::Cube(), Primitives::Cylinder()};
    std::vector<Vector3> positions;
    // Interleaved, so that grouping by material and mesh reorders them.
    for (int i = 0; i < 9; ++i) {
        const Vector3 p{static_cast<float>(i % 3 - 1) * 1.5f, 0, static_cast<float>(i / 3 - 1) * 1.5f};
        // The mesh changes every two objects and the material at each one, so all four pairs
        // occur. Objects 0, 1, 4, 5 and 8 are cubes and the other four are cylinders.
        MakeVisual(meshes[(i / 2) % 2], materials[i % 2], p, {1, 0.4f, 1});
        positions.push_back(p);
    }
    Render();

    // The visuals are flattened to a height of 0.4, which puts their tops 0.2 above their
    // positions.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(PixelNear(PixelOf(positions[i] + Vector3{0, 0.2f, 0}), Shade(colors[i % 2], 1)))
            << "object " << i;
    // One draw for each pair of material and mesh: the objects of a pair are its instances.
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 4);
    const auto trianglesOf = [](const Mesh& mesh) { return static_cast<int>(mesh.Triangles().size() / 3); };
    // Triangles are counted for each instance, not once for each draw.
    EXPECT_EQ(renderer->LastFrameStats().triangles,
              5 * trianglesOf(*meshes[0]) + 4 * trianglesOf(*meshes[1]));
}

TEST_F(Renderer3DTest, ReuploadsAMeshWhenItChanges) {
    TopCamera();
    const Color albedo{0.9f, 0.9f, 0.2f};
    // Covers x from -2 to -1 and z from -1 to 0, so its middle is (-1.5, 0, -0.5). Moving it by
    // 2.5 takes the middle to x = 1.
    std::shared_ptr<Mesh> mesh = GroundQuad({-2, -1}, 1);
    MakeVisual(mesh, MakeMaterial(albedo), {0, 0, 0});
    Render();
    EXPECT_TRUE(PixelNear(PixelOf({-1.5f, 0, -0.5f}), Shade(albedo, 1)));

    // Rewritten in place at the same size, as the ground and the sea are every frame.
    for (Vector3& v : mesh->EditVertices()) v.x += 2.5f;
    Render();
    EXPECT_TRUE(PixelNear(PixelOf({-1.5f, 0, -0.5f}), BACKGROUND, 1)) << "left where it was";
    EXPECT_TRUE(PixelNear(PixelOf({1, 0, -0.5f}), Shade(albedo, 1))) << "drawn where it went";

    // Grown: two quads now.
    std::vector<Vector3> vertices(mesh->Vertices().begin(), mesh->Vertices().end());
    // The new corners become vertices 4 to 7, in the same order as in GroundQuad, so the indices
    // added below wind the same way and the quad faces up too.
    vertices.insert(vertices.end(), {{-2, 0, 0.5f}, {-2, 0, 1.5f}, {-1, 0, 1.5f}, {-1, 0, 0.5f}});
    std::vector<int> triangles(mesh->Triangles().begin(), mesh->Triangles().end());
    triangles.insert(triangles.end(), {4, 5, 6, 4, 6, 7});
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    // One normal for each of the eight vertices; the four from before no longer match the grown
    // mesh.
    std::vector<Vector3> normals(8, Vector3::Up());
    mesh->SetNormals(normals);
    Render();
    EXPECT_TRUE(PixelNear(PixelOf({1, 0, -0.5f}), Shade(albedo, 1)));
    EXPECT_TRUE(PixelNear(PixelOf({-1.5f, 0, 1}), Shade(albedo, 1)));
    // Two quads of two triangles: the new index count has to reach the GPU as well as the new
    // vertices.
    EXPECT_EQ(renderer->LastFrameStats().triangles, 4);
}

TEST_F(Renderer3DTest, AMeshWithoutNormalsTakesOnlyTheAmbientLight) {
    TopCamera();
    const Color albedo{0.9f, 0.6f, 0.3f};
    std::shared_ptr<Mesh> mesh = GroundQuad({-1, -1}, 2);
    // The quad still faces the light, so full brightness here would mean that a normal was made up
    // for it.
    mesh->SetNormals({});
    MakeVisual(mesh, MakeMaterial(albedo), {0, 0, 0});
    Render();
    EXPECT_TRUE(PixelNear(Centre(), Shade(albedo, 0)));
}

TEST_F(Renderer3DTest, SkipsAMeshWithBadIndicesUntilItIsMended) {
    TopCamera();
    const Color albedo{0.9f, 0.9f, 0.2f};
    std::shared_ptr<Mesh> mesh = GroundQuad({-1, -1}, 2);
    MakeVisual(mesh, MakeMaterial(albedo), {0, 0, 0});
    // The quad has only vertices 0 to 3, so 40 names none. The edit is made in place, past
    // SetTriangles.
    mesh->EditTriangles()[4] = 40;
    Render();
    // The second frame meets the same bad mesh again, yet the log must hold a single message
    // rather than one a frame.
    Render();
    EXPECT_TRUE(PixelNear(Centre(), BACKGROUND, 1));
    EXPECT_EQ(log.Count("triangles naming missing vertices"), 1u);

    // Restores the value GroundQuad gave this entry. The mesh must come back by itself, without
    // being assigned again.
    mesh->EditTriangles()[4] = 2;
    Render();
    EXPECT_TRUE(PixelNear(Centre(), Shade(albedo, 1)));
}

TEST_F(Renderer3DTest, DrawsOnlyActiveEnabledRenderersWithAMeshAndAMaterial) {
    FrontCamera();
    auto material = MakeMaterial(Color::White());
    MakeVisual(Primitives::Cube(), material, {0, 0.5f, 0});
    MakeVisual(Primitives::Cube(), material, {1, 0.5f, 0})->SetActive(false);
    MakeVisual(Primitives::Cube(), material, {-1, 0.5f, 0})->GetComponent<MeshRenderer>()->SetEnabled(false);
    // From here on each object lacks something: the mesh, the material, the mesh's contents or the
    // MeshFilter.
    MakeVisual(nullptr, material, {0, 0.5f, 1});
    MakeVisual(Primitives::Cube(), nullptr, {0, 0.5f, 2});
    MakeVisual(std::make_shared<Mesh>(), material, {0, 0.5f, 3});
    GameObject::Create("NoFilter")->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    // Has a mesh and a material like the cube that is drawn; being a template is what sets it
    // apart.
    GameObject* stencil = GameObject::CreateTemplate("Template");
    stencil->AddComponent<MeshFilter>(Primitives::Cube());
    stencil->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    Render();

    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 1);
}

TEST_F(Renderer3DTest, FreesTheGpuCopyOnceNobodyHoldsTheMesh) {
    FrontCamera();
    auto material = MakeMaterial(Color::White());
    // Copies: the primitives themselves live as long as the program.
    auto shared = std::make_shared<Mesh>(*Primitives::Cube());
    // Two filters share one mesh, so destroying either object must not free the GPU copy the other
    // still needs.
    GameObject* a = MakeVisual(shared, material, {-1, 0.5f, 0});
    GameObject* b = MakeVisual(shared, material, {1, 0.5f, 0});
    GameObject* own = MakeVisual(std::make_shared<Mesh>(*Primitives::Sphere()), material, {0, 0.5f, 1});
    // The test's own reference has to go, or the mesh would outlive both objects and the last
    // count could never reach zero.
    shared.reset();
    Render();
    EXPECT_EQ(renderer->CachedMeshCount(), 2);

    Destroy(own);
    Destroy(a);
    // Two frames pass before counting, so that removing the objects and dropping the GPU copy
    // needn't happen in the same one.
    Render();
    Render();
    EXPECT_EQ(renderer->CachedMeshCount(), 1) << "the cube is still drawn by b";
    Destroy(b);
    Render();
    Render();
    EXPECT_EQ(renderer->CachedMeshCount(), 0);
}

TEST_F(Renderer3DTest, WithoutACameraClearsToBlackAndDrawsNothing) {
    MakeVisual(Primitives::Cube(), MakeMaterial(Color::White()), {0, 0, 0});
    Render();
    // The background colour belongs to a camera, so without one the clear is black, here with no
    // tolerance. PixelOf would need a camera too, hence Centre.
    EXPECT_TRUE(PixelNear(Centre(), Color::Black(), 0));
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 0);
}

TEST_F(Renderer3DTest, RefusesALightWithoutDirectionAndANegativeFade) {
    // Mixes three unusable values with one good one, to show that each part is judged by itself
    // and not the struct as a whole.
    SceneLighting bad = TestLighting();
    bad.lightDirection = Vector3::Zero();
    bad.fadeDepth = -1;
    bad.lightColor = Color::White();
    bad.shadowStrength = 1.5f;
    renderer->SetLighting(bad);

    // The refused direction and fade must still read as SetUp left them. The shadow strength was
    // never set there, so it is compared with the struct's default.
    EXPECT_EQ(renderer->Lighting().lightDirection, Vector3::Down());
    EXPECT_EQ(renderer->Lighting().fadeDepth, 1);
    EXPECT_EQ(renderer->Lighting().lightColor, Color::White()) << "the valid parts are taken";
    EXPECT_TRUE(log.Contains("light direction"));
    EXPECT_TRUE(log.Contains("ignoring the fade"));
    EXPECT_EQ(renderer->Lighting().shadowStrength, SceneLighting{}.shadowStrength);
    EXPECT_TRUE(log.Contains("ignoring a shadow strength of 1.5"));
}

// A caster darkens the ground where the light throws its shadow, softly, in one more draw; a sphere that is
// not a caster, one sunk below the ground and a caster with shadows off leave the ground as it is.
TEST_F(Renderer3DTest, CastersThrowASoftShadowWhereTheLightFalls) {
    TopCamera(5);
    const Color groundColour{0.9f, 0.9f, 0.9f};
    MakeVisual(GroundQuad({-3, -3}, 6), MakeMaterial(groundColour), {});
    auto caster = MakeMaterial({0.8f, 0.2f, 0.2f});
    caster->EnableKeyword(SHADOW_CASTER_KEYWORD);
    auto plain = MakeMaterial({0.2f, 0.2f, 0.8f});
    // The light falls at 45 degrees toward +x: a shadow lies its height to the +x side of its object.
    SceneLighting slanted = TestLighting();
    slanted.lightDirection = Vector3{1, -1, 0}.Normalized();
    renderer->SetLighting(slanted);
    // The ground faces up, so it gets the cosine of 45 degrees, about 0.71, of the light. Bare
    // ground comes to 0.9 * (0.3 + 0.5 * 0.71), about 0.59.
    const float diffuse = Vector3::Dot(Vector3::Up(), -slanted.lightDirection);
    auto ball = Primitives::Sphere();
    // The ball is 0.4 above the ground, so its shadow's centre is 0.4 further along x, at -1.1.
    // With a radius of 0.2 the ball itself doesn't cover that point.
    MakeVisual(ball, caster, {-1.5f, 0.4f, 1.2f}, Vector3::One() * 0.4f);
    MakeVisual(ball, plain, {-1.5f, 0.4f, -1.2f}, Vector3::One() * 0.4f);
    // Its top is at y = -0.4, so the whole ball is under the ground.
    MakeVisual(ball, caster, {1.2f, -0.6f, 0}, Vector3::One() * 0.4f);
    Render();

    const Color bare = Shade(groundColour, diffuse);
    const Color underCaster = PixelOf({-1.1f, 0, 1.2f});
    EXPECT_LT(underCaster.r, bare.r - 0.15f) << "the caster's shadow, 0.4 to the +x side";
    EXPECT_GT(underCaster.r, bare.r * 0.3f) << "a shadow is soft, never black";
    EXPECT_TRUE(PixelNear(PixelOf({-1.1f, 0, -1.2f}), bare)) << "no shadow without the keyword";
    EXPECT_TRUE(PixelNear(PixelOf({1.8f, 0, 0}), bare)) << "no shadow from below the ground";
    EXPECT_TRUE(PixelNear(PixelOf({0, 0, 2.5f}), bare)) << "the ground away from all of them";
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 4)
        << "the ground, the casters, the plain sphere, the shadows";

    // A strength of zero is valid, unlike the 1.5 refused above, and turns the shadows off while
    // the material keeps its keyword.
    slanted.shadowStrength = 0;
    renderer->SetLighting(slanted);
    Render();
    EXPECT_TRUE(PixelNear(PixelOf({-1.1f, 0, 1.2f}), bare)) << "shadows switched off";
}

}  // namespace

namespace {

// A backdrop with the gradient keyword deepens toward the screen's bottom and brightens toward its top; the
// same colour without it is even.
TEST_F(Renderer3DTest, TheGradientKeywordShadesByTheHeightOnTheScreen) {
    TopCamera(4);
    const Color albedo{0.5f, 0.5f, 0.5f};
    auto backdrop = MakeMaterial(albedo);
    backdrop->EnableKeyword(SCREEN_GRADIENT_KEYWORD);
    // The quad must fill the middle column from the first row to the last, because both ends are
    // read below.
    MakeVisual(GroundQuad({-4, -4}, 8), backdrop, {});
    Render();
    const Color lit = Shade(albedo, 1);
    // Reads `pixels` when called, so after the second Render it gives the new picture. Row 0 is
    // the bottom of the screen.
    auto shaded = [&](int row) { return pixels.At(SIZE / 2, row); };
    const float bottom = shaded(0).r, top = shaded(SIZE - 1).r;
    EXPECT_NEAR(bottom, lit.r * SCREEN_GRADIENT_BOTTOM, 0.02f);
    // Clamped because the brightened colour may pass 1, which a pixel can't show.
    EXPECT_NEAR(top, Mathf::Clamp01(lit.r * SCREEN_GRADIENT_TOP), 0.02f);

    // Both ends must return to the same plain shade, so the gradient came from the keyword and not
    // from the light or the camera.
    backdrop->DisableKeyword(SCREEN_GRADIENT_KEYWORD);
    Render();
    EXPECT_TRUE(PixelNear(shaded(0), lit));
    EXPECT_TRUE(PixelNear(shaded(SIZE - 1), lit));
}

}  // namespace
