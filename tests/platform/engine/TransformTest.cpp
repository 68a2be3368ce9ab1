#include "platform/engine/GameObject.h"
#include "support/EngineTest.h"

namespace {

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

using TransformTest = EngineTest;

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("c", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z into +x; the parent's scale doubles the offset.
    ExpectNear(child->transform().Position(), {12, 0, 0});
    ExpectNear(child->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 0});
    ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});

    child->transform().SetPosition({10, 4, 0});
    ExpectNear(child->transform().LocalPosition(), {0, 2, 0});
    ExpectNear(child->transform().LossyScale(), {2, 2, 2});
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalPose) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetPosition({5, 0, 0});
    GameObject* a = GameObject::Create("a");
    a->transform().SetPosition({1, 1, 1});
    a->transform().SetParent(&parent->transform(), true);
    ExpectNear(a->transform().Position(), {1, 1, 1});
    GameObject* b = GameObject::Create("b");
    b->transform().SetPosition({1, 1, 1});
    b->transform().SetParent(&parent->transform(), false);
    ExpectNear(b->transform().Position(), {6, 1, 1});
    EXPECT_EQ(parent->transform().ChildCount(), 2);
    EXPECT_EQ(b->transform().SiblingIndex(), 1);
}

TEST_F(TransformTest, RefusesToParentToADescendant) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", &a->transform());
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().Parent(), nullptr);
    EXPECT_TRUE(log.Contains("cannot parent"));
}

TEST_F(TransformTest, EulerAnglesApplyRollThenPitchThenYaw) {
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // Pitch 90 takes +z down to -y... then yaw leaves -y in place.
    ExpectNear(q * Vector3{0, 0, 1}, {0, -1, 0});
    // Roll 90 takes +x to +y; pitch 90 takes +y to +z; yaw 90 takes +z to +x.
    ExpectNear(Quaternion::Euler(90, 90, 90) * Vector3{1, 0, 0}, {1, 0, 0});
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{45, 300, 5}, Vector3{0, 180, 0}, Vector3{350, 10, 270}}) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 0.01f)
            << e.x << "," << e.y << "," << e.z;
        ExpectNear(back, e);
    }
}

}  // namespace
