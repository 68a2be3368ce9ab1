/*
 * Checks how a camera follows the screen's size, which camera counts as the main one, and how
 * points and rays convert between world and pixels. Screen keeps its size and density in static
 * state that outlives a test, so the fixture puts the defaults back and each test can start from
 * 1080 by 1920.
 */
#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "support/EngineTest.h"

namespace {

class CameraTest : public EngineTest {
protected:
    // Done in the destructor so that it also runs when a failed ASSERT leaves the test early.
    ~CameraTest() override {
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        Screen::SetDpi(Screen::DEFAULT_DPI);
    }
    Camera* MakeCamera(const char* name) { return GameObject::Create(name)->AddComponent<Camera>(); }
};

TEST_F(CameraTest, AspectIsPixelWidthOverPixelHeightOfTheScreen) {
    Camera* camera = MakeCamera("camera");
    EXPECT_EQ(camera->PixelWidth(), 1080);
    EXPECT_EQ(camera->PixelHeight(), 1920);
    EXPECT_FLOAT_EQ(camera->Aspect(), 0.5625f);
    // The camera isn't told about the change; its next Aspect call has to reflect the new size.
    ASSERT_TRUE(Screen::SetResolution(1080, 2340));
    EXPECT_FLOAT_EQ(camera->Aspect(), 1080.0f / 2340.0f);
    Screen::SetResolution(1920, 1080);
    EXPECT_FLOAT_EQ(camera->Aspect(), 16.0f / 9.0f);
}

TEST_F(CameraTest, TheScreenRefusesSizesAndDensitiesThatAreNotPositive) {
    EXPECT_FALSE(Screen::SetResolution(0, 1920));
    EXPECT_FALSE(Screen::SetResolution(1080, -5));
    EXPECT_FALSE(Screen::SetDpi(0));
    // NaN compares false with everything, so a check for `<= 0` would let it through.
    EXPECT_FALSE(Screen::SetDpi(std::nanf("")));
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
    EXPECT_FLOAT_EQ(Screen::Dpi(), 420.0f);
    EXPECT_EQ(log.Count("Screen: ignoring"), 4u);
    EXPECT_TRUE(Screen::SetDpi(320));
    EXPECT_FLOAT_EQ(Screen::Dpi(), 320.0f);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("first");
    Camera* second = MakeCamera("second");
    EXPECT_EQ(Camera::main(), first);
    // Both ways of dropping out are tried: first the component is disabled, then its object is
    // deactivated.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), second);
}

TEST_F(CameraTest, ProjectsWorldPointsToPixelsAndPixelsBackToRays) {
    Camera* camera = MakeCamera("camera");
    camera->transform().SetPosition({2.75f, 10.3f, -0.7f});
    camera->transform().SetEulerAngles({60, 0, 0});  // looking down on the playground
    Vector3 ahead = camera->transform().Position() + camera->transform().Forward() * 8;
    // A point straight ahead lands in the middle of the screen, and z carries its distance from
    // the camera, here 8.
    Vector3 centre = camera->WorldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, 540, 1e-2f);
    EXPECT_NEAR(centre.y, 960, 1e-2f);
    EXPECT_NEAR(centre.z, 8, 1e-4f);
    Vector3 right = camera->WorldToScreenPoint(ahead + camera->transform().Right());
    Vector3 up = camera->WorldToScreenPoint(ahead + camera->transform().Up());
    EXPECT_GT(right.x, 540);
    // Pixel y grows upwards, so a higher point gets a larger y.
    EXPECT_GT(up.y, 960);
    // The vertical field of view spans the screen height: at distance d, half of it is d * tan(30 degrees).
    Vector3 top =
        camera->WorldToScreenPoint(ahead + camera->transform().Up() * (8 * std::tan(30 * Mathf::DEG2RAD)));
    // Half the view height at distance 8 is about 4.62 units, which lands on the top edge.
    EXPECT_NEAR(top.y, 1920, 0.05f);

    Ray ray = camera->ScreenPointToRay({100, 300});
    // The distance 5 is arbitrary: all points on the ray in front of the camera project to the
    // same pixel.
    Vector3 back = camera->WorldToScreenPoint(ray.origin + ray.direction * 5);
    EXPECT_NEAR(back.x, 100, 1e-2f);
    EXPECT_NEAR(back.y, 300, 1e-2f);
    EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5f);
}

TEST_F(CameraTest, RefusesClipPlanesOutOfOrderAndClampsTheFieldOfView) {
    Camera* camera = MakeCamera("camera");
    // Near beyond far is refused here and a near plane of zero on the next line; both leave the
    // earlier pair in place.
    camera->SetClipPlanes(5, 1);
    camera->SetClipPlanes(0, 10);
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.3f);
    EXPECT_FLOAT_EQ(camera->FarClipPlane(), 1000.0f);
    EXPECT_EQ(log.Count("Camera: ignoring the clip planes"), 2u);
    camera->SetClipPlanes(0.1f, 50);
    EXPECT_FLOAT_EQ(camera->FarClipPlane(), 50.0f);
    // Unlike bad clip planes, an angle that is too wide is not ignored but cut to 179.
    camera->SetFieldOfView(200);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 179.0f);
}

}  // namespace
