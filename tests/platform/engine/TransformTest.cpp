/*
 * Tests how a transform turns local position, rotation and scale into a world pose through its
 * parents, and back. Each test builds a small chain of objects, changes one link and compares
 * world or local values with results worked out by hand. Comparisons allow a small error, since
 * rotations by 90 degrees are not exact in floating point.
 */
#include "platform/engine/GameObject.h"
#include "support/EngineTest.h"
#include "support/MathAssertions.h"

namespace {

using TransformTest = EngineTest;

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("c", &parent->transform());
    // The offset of 1 along z is scaled to 2, turned onto x and added to the parent's 10, which
    // gives 12.
    child->transform().SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z into +x; the parent's scale doubles the offset.
    EXPECT_TRUE(Near(child->transform().Position(), {12, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(child->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1}, 1e-4f));

    // Setting a world position solves for the local one: the offset from the parent is {0, 4, 0},
    // yaw leaves y alone, and dividing by scale 2 gives {0, 2, 0}.
    child->transform().SetPosition({10, 4, 0});
    EXPECT_TRUE(Near(child->transform().LocalPosition(), {0, 2, 0}, 1e-4f));
    EXPECT_TRUE(Near(child->transform().LossyScale(), {2, 2, 2}, 1e-4f));
}

// The world pose is kept between reads: every change up the chain, and a change of parent, must show.
TEST_F(TransformTest, WorldQueriesFollowEveryChangeAboveThem) {
    GameObject* root = GameObject::Create("root");
    GameObject* middle = GameObject::Create("middle", &root->transform());
    GameObject* leaf = GameObject::Create("leaf", &middle->transform());
    Transform& t = leaf->transform();
    t.SetLocalPosition({0, 0, 1});
    // The reads between the changes matter: each one fills the kept pose, which the next change
    // must then invalidate.
    EXPECT_TRUE(Near(t.Position(), {0, 0, 1}, 1e-5f));
    root->transform().SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(Near(t.Position(), {3, 0, 1}, 1e-5f));
    middle->transform().SetLocalEulerAngles({0, 90, 0});
    // The middle object's yaw turns the leaf's offset from z to x, so 3 + 1 gives 4.
    EXPECT_TRUE(Near(t.Position(), {4, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(t.Forward(), {1, 0, 0}, 1e-4f));
    root->transform().SetLocalScale({2, 2, 2});
    EXPECT_TRUE(Near(t.LossyScale(), {2, 2, 2}, 1e-5f));
    // Root scale 2 doubles the offset below it but not the root's own position: 3 + 2 * 1 = 5.
    EXPECT_TRUE(Near(t.LocalToWorldMatrix().MultiplyPoint({0, 0, 0}), {5, 0, 0}, 1e-4f));

    GameObject* other = GameObject::Create("other");
    other->transform().SetLocalPosition({0, 7, 0});
    // With false the local pose stays, so the leaf's offset {0, 0, 1} now counts from the new
    // parent, whose scale is 1.
    t.SetParent(&other->transform(), false);
    EXPECT_TRUE(Near(t.Position(), {0, 7, 1}, 1e-5f));
    EXPECT_TRUE(Near(t.LossyScale(), {1, 1, 1}, 1e-5f));
    t.SetParent(nullptr, false);
    EXPECT_TRUE(Near(t.Position(), {0, 0, 1}, 1e-5f));
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalPose) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetPosition({5, 0, 0});
    GameObject* a = GameObject::Create("a");
    a->transform().SetPosition({1, 1, 1});
    // With true the world position stays and the local one is recomputed, here to {-4, 1, 1}.
    a->transform().SetParent(&parent->transform(), true);
    EXPECT_TRUE(Near(a->transform().Position(), {1, 1, 1}, 1e-4f));
    GameObject* b = GameObject::Create("b");
    b->transform().SetPosition({1, 1, 1});
    b->transform().SetParent(&parent->transform(), false);
    // The local {1, 1, 1} is kept and now counts from the parent at x = 5.
    EXPECT_TRUE(Near(b->transform().Position(), {6, 1, 1}, 1e-4f));
    EXPECT_EQ(parent->transform().ChildCount(), 2);
    // Indices start at 0 and a new child goes last, after a.
    EXPECT_EQ(b->transform().SiblingIndex(), 1);
}

TEST_F(TransformTest, RefusesToParentToADescendant) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", &a->transform());
    // Accepting this would close a loop, and a walk up the parents would never end. The call
    // leaves the hierarchy as it was and logs the refusal.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().Parent(), nullptr);
    EXPECT_TRUE(log.Contains("cannot parent"));
}

TEST_F(TransformTest, EulerAnglesApplyRollThenPitchThenYaw) {
    // The arguments are pitch, yaw, roll, which is not the order in which they apply.
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // Pitch 90 takes +z down to -y... then yaw leaves -y in place.
    EXPECT_TRUE(Near(q * Vector3{0, 0, 1}, {0, -1, 0}, 1e-4f));
    // Roll 90 takes +x to +y; pitch 90 takes +y to +z; yaw 90 takes +z to +x.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 90) * Vector3{1, 0, 0}, {1, 0, 0}, 1e-4f));
    // These angles lie in 0 to 360 with pitch within 90 degrees of level, where the angles read
    // back must equal those put in. A pitch of 350 must not return as -10, nor 0 as 360.
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{45, 300, 5}, Vector3{0, 180, 0}, Vector3{350, 10, 270}}) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 0.01f)
            << e.x << "," << e.y << "," << e.z;
        EXPECT_TRUE(Near(back, e, 1e-4f));
    }
}

}  // namespace
