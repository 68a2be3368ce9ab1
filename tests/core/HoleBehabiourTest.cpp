/*
 * Places bodies around a hole, runs fixed physics steps and checks which bodies the hole tracks in
 * activeCollisions and what velocity its pull gives them. A body's first step only records its
 * entry, so the pull tests check the list after one step and the velocity after the next. The list
 * holds one entry per collider, and an entry goes when its collider leaves or when its body is
 * found inactive.
 */
#include <vector>

#include "core/MotionFixture.h"
#include "support/MathAssertions.h"

namespace {

// Records the trigger calls its object receives.
class TriggerCalls : public Copyable<TriggerCalls> {
public:
    // Added to the hole's own object, these counters tell whether an entry vanished through a
    // leave event or was dropped by the hole itself.
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
    int enters = 0;
    int exits = 0;
};

class HoleBehabiourTest : public MotionFixture {
protected:
    // The velocity one step of a force F × step gives a body of 1 kg: F × step².
    static Vector3 AfterOneStep(Vector3 force) { return force * STEP * STEP; }
};

// The first step reports the entry; the pull acts from the second.
TEST_F(HoleBehabiourTest, PullsTowardsTheCentreAndPushesDownStrictlyInsideHalfAUnit) {
    struct Case {
        Vector3 offset;
        Vector3 expectedForce;
    };
    // The direction is normalised, so the strength is 5 at any distance: offset (0.6, 0.8) has
    // length 1 and gives (-3, -4), while 1.2 along z still gives 5.
    const std::vector<Case> cases{
        {{0.3f, 0, 0}, {0, -50, 0}},     // inside: straight down, 10 × 5
        {{0.5f, 0, 0}, {-5, 0, 0}},      // exactly 0.5: still pulled towards the centre
        {{0.6f, 0.8f, 0}, {-3, -4, 0}},  // outside: 10 × 0.5 along the direction, height included
        {{0, 0, -1.2f}, {0, 0, 5}},
    };
    HoleBehabiour& hole = MakeHole();
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) bodies.push_back(&MakeItem(HOLE_AT + c.offset));
    // Three units away it never enters the trigger, and so shows that bodies stay kinematic and at
    // rest until they do.
    Rigidbody& outside = MakeItem(HOLE_AT + Vector3{0, 0, 3});

    Steps(1);
    ASSERT_EQ(hole.activeCollisions.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(hole.activeCollisions[i], bodies[i]) << "in order of entry";
        // Entering makes the body dynamic; without that, the forces of the next step would not
        // move it.
        EXPECT_FALSE(bodies[i]->IsKinematic());
    }
    Steps(1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected values have no gravity term: the pull is all that moves the bodies here.
        EXPECT_TRUE(Near(bodies[i]->Velocity(), AfterOneStep(cases[i].expectedForce), 1e-6f));
    }
    EXPECT_TRUE(outside.IsKinematic());
    EXPECT_EQ(outside.Velocity(), Vector3::Zero());
}

TEST_F(HoleBehabiourTest, ADeactivatedBodyIsDroppedAtTheNextStepWithoutALeaveEvent) {
    HoleBehabiour& hole = MakeHole();
    auto& calls = *hole.gameObject().AddComponent<TriggerCalls>();
    // Created first, so its entry comes first and its removal moves the other one while the hole
    // is going through the list.
    Rigidbody& fallen = MakeItem(HOLE_AT + Vector3{0, 0, 1});
    Rigidbody& next = MakeItem(HOLE_AT + Vector3{0, 0, -1});
    Steps(1);
    ASSERT_EQ(hole.activeCollisions.size(), 2u);

    fallen.gameObject().SetActive(false);
    Steps(1);
    ASSERT_EQ(hole.activeCollisions.size(), 1u);
    EXPECT_EQ(hole.activeCollisions[0], &next);
    EXPECT_EQ(calls.exits, 0);
    // The entry that took the dropped one's place is still pulled in the same step.
    EXPECT_TRUE(Near(next.Velocity(), AfterOneStep({0, 0, 5}), 1e-6f));
}

TEST_F(HoleBehabiourTest, ABodyWithTwoCollidersIsTrackedAndPulledTwice) {
    HoleBehabiour& hole = MakeHole();
    Rigidbody& body = MakeItem(HOLE_AT + Vector3{0, 0, 1});
    // The child has a collider but no Rigidbody of its own, so both colliders report the same
    // body.
    GameObject* part = GameObject::Create("Part", &body.transform());
    part->transform().SetLocalPosition({0, 0.2f, 0});
    auto* second = part->AddComponent<SphereCollider>();
    second->SetRadius(0.05f);
    Steps(1);
    ASSERT_EQ(hole.activeCollisions.size(), 2u);
    EXPECT_EQ(hole.activeCollisions[0], hole.activeCollisions[1]);

    Steps(1);
    // Two entries pull with 5 each, which makes 10 towards the centre.
    EXPECT_TRUE(Near(body.Velocity(), AfterOneStep({0, 0, -10}), 1e-6f));
    // Only one of the two colliders leaves, so one entry goes and the body is still tracked
    // through the other.
    hole.OnTriggerExit(*second);
    ASSERT_EQ(hole.activeCollisions.size(), 1u);
    EXPECT_EQ(hole.activeCollisions[0], &body);
}

TEST_F(HoleBehabiourTest, ABodyThatLeavesIsForgottenAndStaysDynamic) {
    HoleBehabiour& hole = MakeHole();
    Rigidbody& body = MakeItem(HOLE_AT + Vector3{1, 0, 0});
    Steps(1);
    ASSERT_EQ(hole.activeCollisions.size(), 1u);

    body.SetVelocity({10, 0, 0});
    Steps(25);
    // Makes sure the body really got out before the list is checked.
    ASSERT_GT(body.transform().Position().x, HOLE_AT.x + 2.1f);
    EXPECT_TRUE(hole.activeCollisions.empty());
    EXPECT_FALSE(body.IsKinematic());
    const Vector3 velocity = body.Velocity();
    Steps(3);
    // Compared exactly, since with no force acting the velocity must not change at all.
    EXPECT_EQ(body.Velocity(), velocity) << "no pull once outside";
}

TEST_F(HoleBehabiourTest, TheAroundHoleMeshIsSwitchedThroughTheInstance) {
    HoleBehabiour& hole = MakeHole();
    hole.aroundHoleMeshObject = GameObject::Create("AroundHole", &hole.transform());
    HoleBehabiour::DisableAroundHoleMesh();
    EXPECT_FALSE(hole.aroundHoleMeshObject->ActiveSelf());
    HoleBehabiour::EnableAroundHoleMesh();
    EXPECT_TRUE(hole.aroundHoleMeshObject->ActiveSelf());
    EXPECT_EQ(&HoleBehabiour::Transform(), &hole.transform());
}

TEST_F(HoleBehabiourTest, StaticOperationsWithoutAHoleLogAndReturn) {
    HoleBehabiour::EnableAroundHoleMesh();
    HoleBehabiour::DisableAroundHoleMesh();
    Transform& standIn = HoleBehabiour::Transform();
    standIn.SetPosition({1, 2, 3});
    // The method returns a reference, so it needs a Transform to hand out even without a hole;
    // repeated calls give the same one.
    EXPECT_EQ(&HoleBehabiour::Transform(), &standIn);
    EXPECT_EQ(GameObject::Find(standIn.gameObject().Name()), nullptr) << "not part of the scene";
    // Enable, Disable and the two calls of Transform log once each.
    EXPECT_EQ(log.Count("no HoleBehabiour in the scene"), 4u);
}

}  // namespace
