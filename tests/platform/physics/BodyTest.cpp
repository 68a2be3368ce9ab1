/*
 * Runs the physics through whole engine steps and checks where bodies end up. Most tests build
 * objects with the fixture's helpers, let them settle, change something such as the ground mesh, a
 * scale, a parent or a force, then step on and compare poses or speeds with values worked out by
 * hand. Small components act inside FixedUpdate where a change has to happen at every step. One
 * second is 50 steps of 0.02, so the expected numbers depend on that step length.
 */
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "PhysicsTest.h"
#include "support/MathAssertions.h"

namespace {

// One item shape: how to add its collider, and how high its origin rests above the ground.
struct ItemShape {
    const char* name;
    std::function<void(GameObject*)> add;
    float rest;
    // The opening is 1 × 1. The small shapes are at most 0.6 wide, the wide ones at least 2.
    bool fitsThroughOpening;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ItemShape& shape, std::ostream* out) {
    *out << shape.name;
}

// The origin lies halfway up, so the base is height / 2 below it. Only points are set and no
// triangles, which is enough for the convex collider that uses it.
std::shared_ptr<Mesh> Pyramid(float base, float height) {
    auto mesh = std::make_shared<Mesh>();
    float h = base / 2;
    const std::vector<Vector3> vertices{{-h, -height / 2, -h},
                                        {h, -height / 2, -h},
                                        {h, -height / 2, h},
                                        {-h, -height / 2, h},
                                        {0, height / 2, 0}};
    mesh->SetVertices(vertices);
    return mesh;
}

// The order matters to the test that pairs these shapes with its spots by index. Each rest value
// starts from half the shape's height, for example 0.3 for the cylinder of height 0.6.
const ItemShape ITEM_SHAPES[] = {
    {"small sphere", [](GameObject* o) { AddSphereTo(o, 0.25f); }, 0.25f, true},
    {"small box",
     [](GameObject* o) {
         AddBoxTo(o, {0.5f, 0.5f, 0.5f});
     },
     0.25f, true},
    {"small cylinder",
     [](GameObject* o) {
         auto* c = o->AddComponent<CylinderCollider>();
         c->SetRadius(0.3f);
         c->SetHeight(0.6f);
     },
     0.3f, true},
    {"small pyramid",
     [](GameObject* o) {
         auto* c = o->AddComponent<MeshCollider>();
         c->SetConvex(true);
         c->SetSharedMesh(Pyramid(0.6f, 0.6f));
     },
     0.3f + 0.01f, true},
    {"wide box",
     [](GameObject* o) {
         AddBoxTo(o, {2.0f, 0.5f, 2.0f});
     },
     0.25f, false},
    {"wide cylinder",
     [](GameObject* o) {
         auto* c = o->AddComponent<CylinderCollider>();
         c->SetRadius(1.2f);
         c->SetHeight(0.5f);
     },
     0.25f, false},
};

class OpeningTest : public PhysicsTest, public ::testing::WithParamInterface<ItemShape> {};

// The item starts right over the middle of the opening. While kinematic it must hang there with
// nothing beneath it; once dynamic, a small shape drops and a wide one is carried by the rim.
TEST_P(OpeningTest, KinematicItemStaysUntilMadeDynamicThenFallsThroughIfItFits) {
    const ItemShape& shape = GetParam();
    MakeGround(3, 5);
    Vector3 start{3, shape.rest, 5};
    GameObject* item = MakeObject(shape.name, start);
    shape.add(item);
    Rigidbody* body = AddBody(item, true);

    Seconds(0.5f);
    EXPECT_TRUE(Near(item->transform().Position(), start, 1e-6f));

    body->SetIsKinematic(false);
    // Free fall for 1.5 seconds covers about 11 units, so anything that fits is far below -1 by
    // then.
    Seconds(1.5f);
    if (shape.fitsThroughOpening) {
        EXPECT_LT(item->transform().Position().y, -1.0f);
    } else {
        EXPECT_TRUE(Near(item->transform().Position(), start, 0.02f));
    }
}

// GoogleTest allows no spaces in parameter names, so "small sphere" becomes small_sphere.
INSTANTIATE_TEST_SUITE_P(Shapes, OpeningTest, ::testing::ValuesIn(ITEM_SHAPES), [](const auto& testInfo) {
    std::string name = testInfo.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// Rewrites the ground with the opening at a new place every physics step, as the game does while the
// hole moves, and hands the mesh over again.
class MovingOpening : public Copyable<MovingOpening> {
public:
    // The step is counted first, so the first opening written is path(1). The vertices are
    // rewritten in place, and handing over the same mesh again is what tells the collider about
    // it. The path's y is the opening's z.
    void FixedUpdate() override {
        ++step;
        WriteGround(*mesh, path(step).x, path(step).y);
        collider->SetSharedMesh(mesh);
    }
    // The mesh, collider and path have to be set before the next physics step, since FixedUpdate
    // uses them unchecked.
    std::shared_ptr<Mesh> mesh;
    MeshCollider* collider = nullptr;
    std::function<Vector2(int)> path;
    int step = 0;
};

// Bodies at rest must not notice that the ground under them is handed over anew at each step.
// Poses are recorded only after settling, so the later comparison measures disturbance and not the
// first landing.
TEST_F(PhysicsTest, GroundRebuiltEveryStepKeepsRestingBodiesStill) {
    MeshCollider* ground = MakeGround(3, 8);
    struct Placed {
        GameObject* object;
        Vector3 position;
        Quaternion rotation;
    };
    std::vector<Placed> placed;
    // The opening sweeps x 2..4 at z = 8; the grid columns it drags along pass under these bodies.
    const Vector3 spots[] = {{1.0f, 0, 2}, {2.2f, 0, 3},    {3.0f, 0, 2},
                             {3.8f, 0, 4}, {5.0f, 0, 2.5f}, {2.5f, 0, 6}};
    // Six spots meet six shapes, so each shape is used once. The wide cylinder at z = 6 reaches
    // 7.2, just short of the opening's edge at 7.5.
    for (size_t i = 0; i < std::size(spots); ++i) {
        const ItemShape& shape = ITEM_SHAPES[i % std::size(ITEM_SHAPES)];
        GameObject* item = MakeObject(shape.name, spots[i] + Vector3{0, shape.rest, 0});
        shape.add(item);
        AddBody(item, false);
        placed.push_back({item, {}, {}});
    }
    Seconds(1.0f);
    for (size_t i = 0; i < placed.size(); ++i) {
        placed[i].position = placed[i].object->transform().Position();
        placed[i].rotation = placed[i].object->transform().Rotation();
        EXPECT_NEAR(placed[i].position.y, ITEM_SHAPES[i % std::size(ITEM_SHAPES)].rest, 0.02f)
            << placed[i].object->Name() << " did not come to rest on the ground";
    }

    // Added only now, so that the ground stays unchanged while the bodies settle.
    auto* mover = ground->gameObject().AddComponent<MovingOpening>();
    mover->mesh = groundMesh;
    mover->collider = ground;
    // Over 300 steps the sine runs through 15 radians, a little more than two full sweeps.
    mover->path = [](int step) { return Vector2{3.0f + std::sin(static_cast<float>(step) * 0.05f), 8.0f}; };
    Steps(300);

    // Without this check the test would also pass if the ground had never been rebuilt.
    ASSERT_GE(mover->step, 300);
    for (const Placed& p : placed) {
        // Much tighter than the 0.02 allowed for landing, because even a slight nudge per rebuild
        // would add up over 300 steps.
        EXPECT_TRUE(Near(p.object->transform().Position(), p.position, 0.001f));
        EXPECT_LT(Quaternion::Angle(p.object->transform().Rotation(), p.rotation), 0.1f) << p.object->Name();
    }
}

// The box covers x 1.25 to 1.75 while the opening starts at x 4 to 5, so the box first has to come
// to rest on solid ground.
TEST_F(PhysicsTest, OpeningThatMovesUnderARestingBodyLetsItFall) {
    MeshCollider* ground = MakeGround(4.5f, 2);
    GameObject* item = MakeObject("box", {1.5f, 0.25f, 2});
    AddBoxTo(item, {0.5f, 0.5f, 0.5f});
    AddBody(item, false);
    Seconds(1.0f);
    EXPECT_NEAR(item->transform().Position().y, 0.25f, 0.01f);

    // The opening walks over to the box, 5 cm a step.
    auto* mover = ground->gameObject().AddComponent<MovingOpening>();
    mover->mesh = groundMesh;
    mover->collider = ground;
    // The opening needs 3 / 0.05 = 60 steps to reach x = 1.5 and stays there. The remaining 40 of
    // the 100 steps leave 0.8 seconds for the fall.
    mover->path = [](int step) {
        return Vector2{std::max(1.5f, 4.5f - 0.05f * static_cast<float>(step)), 2.0f};
    };
    Seconds(2.0f);
    EXPECT_LT(item->transform().Position().y, -1.0f);
}

// Looking only at the pose of each step would miss the contact: from y = 2 the pebble would be at
// about 1.2, 0.4 and then -0.4, already under the ground.
TEST_F(PhysicsTest, FastSmallBodyDoesNotTunnelThroughTheGround) {
    MakeGround(3, 8);
    GameObject* item = MakeObject("pebble", {2, 2, 2});
    AddSphereTo(item, 0.1f);
    Rigidbody* body = AddBody(item, false);
    body->SetVelocity({0, -40, 0});  // 0.8 units a step, four times the pebble's size
    Seconds(1.0f);
    EXPECT_NEAR(item->transform().Position().y, 0.1f, 0.02f);
}

// The ball's radius 0.5 at scale 2 rests at y = 1. The slab's height is 1 × 0.25 × 2 = 0.5 through
// its own and its parent's scale, so it rests at 0.25.
TEST_F(PhysicsTest, CollidersFollowTheWorldScale) {
    MakeGround(3, 8);
    GameObject* ball = MakeObject("ball", {1, 1, 2});
    ball->transform().SetLocalScale({2, 2, 2});
    AddSphereTo(ball, 0.5f);
    AddBody(ball, false);

    GameObject* parent = MakeObject("parent", {4, 0, 2});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* slab = MakeObject("slab", {4, 1, 2}, &parent->transform());
    slab->transform().SetLocalScale({1, 0.25f, 1});
    AddBoxTo(slab, {1, 1, 1});  // 2 × 0.5 × 2 in the world
    AddBody(slab, false);

    Seconds(1.0f);
    EXPECT_NEAR(ball->transform().Position().y, 1.0f, 0.02f);
    EXPECT_NEAR(slab->transform().Position().y, 0.25f, 0.02f);

    // Shrinking a ball that already lies still must give it a smaller shape and let it sink to its
    // new radius.
    ball->transform().SetLocalScale({1, 1, 1});
    Seconds(1.0f);
    EXPECT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
}

// A static box scaled step by step (as the gates are opened) keeps carrying what rests on it at its new size,
// down to a box flattened onto its base.
TEST_F(PhysicsTest, StaticBoxFollowsItsScaleWhileBodiesRestOnIt) {
    // The pillar's origin is at the block's base, so scaling the pillar lowers the block's top and
    // leaves the base at y = 0.
    GameObject* pillar = MakeObject("pillar", {0, 0, 0});
    GameObject* block = MakeObject("block", {0, 0.5f, 0}, &pillar->transform());
    AddBoxTo(block, {2, 1, 2});
    GameObject* ball = MakeObject("ball", {0, 1.25f, 0});
    AddSphereTo(ball, 0.25f);
    AddBody(ball, false);
    Seconds(0.5f);
    ASSERT_NEAR(ball->transform().Position().y, 1.25f, 0.02f);

    for (float height = 1.0f; height > 0.45f; height -= 0.05f) {
        pillar->transform().SetLocalScale({1, height, 1});
        // Two steps for each cut of 0.05 let the ball follow the sinking top rather than drop from
        // its first height.
        Steps(2);
    }
    Seconds(0.5f);
    // At a scale of 0.5 the block's top is at y = 0.5, and the ball's centre lies its radius above
    // that.
    EXPECT_NEAR(ball->transform().Position().y, 0.5f + 0.25f, 0.02f);

    // The block now has no height at all. There is no ground in this test, so the flattened box
    // alone has to hold the ball.
    pillar->transform().SetLocalScale({1, 0, 1});
    Seconds(0.5f);
    EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseBackAndCanBeMovedByTheGame) {
    MakeGround(3, 8);
    GameObject* item = MakeObject("box", {1, 0.5f, 2});
    item->transform().SetEulerAngles({0, 0, 30});  // lands on an edge and tips flat
    AddBoxTo(item, {0.5f, 0.5f, 0.5f});
    AddBody(item, false);
    Seconds(1.5f);
    EXPECT_NEAR(item->transform().Position().y, 0.25f, 0.01f);
    // One of the box's axes stands upright again.
    const Transform& t = item->transform();
    // Which face the box lands on is left open, so the largest upright part of its three axes is
    // taken, in either direction.
    float upright = std::max({std::fabs(t.Up().y), std::fabs(t.Right().y), std::fabs(t.Forward().y)});
    EXPECT_NEAR(upright, 1.0f, 1e-3f);

    // The simulation has to take over a position written from outside instead of restoring its
    // own. The new place is at resting height, so the box should simply stay there.
    item->transform().SetPosition({5, 0.25f, 6});
    Seconds(0.5f);
    EXPECT_TRUE(Near(item->transform().Position(), {5, 0.25f, 6}, 0.02f));
}

// Moved only through their parents, which the simulation never looks at directly: a static shelf slides away
// from under a ball, and a kinematic lift raises another ball with it.
TEST_F(PhysicsTest, CollidersAndKinematicBodiesFollowAParentThatMoves) {
    MakeGround(3, 8);
    GameObject* rack = MakeObject("rack", {1, 0, 2});
    // The shelf's top is at 1 + 0.1 = 1.1, so a ball of radius 0.25 rests on it at 1.35.
    AddBoxTo(MakeObject("shelf", {1, 1, 2}, &rack->transform()), {1, 0.2f, 1});
    GameObject* first = MakeObject("first ball", {1, 1.35f, 2});
    AddSphereTo(first, 0.25f);
    AddBody(first, false);

    GameObject* shaft = MakeObject("shaft", {4, 0, 2});
    GameObject* lift = MakeObject("lift", {4, 1, 2}, &shaft->transform());
    AddBoxTo(lift, {1, 0.2f, 1});
    AddBody(lift, true);
    GameObject* second = MakeObject("second ball", {4, 1.35f, 2});
    AddSphereTo(second, 0.25f);
    AddBody(second, false);
    Seconds(0.5f);
    ASSERT_NEAR(first->transform().Position().y, 1.35f, 0.02f);
    ASSERT_NEAR(second->transform().Position().y, 1.35f, 0.02f);

    // The shelf jumps 3 units along z, clear of the ball, which then drops to the ground.
    rack->transform().SetPosition({1, 0, 5});
    // The lift rises 0.02 a step, 0.5 in all, so its ball should end at 1.35 + 0.5 = 1.85.
    for (int i = 1; i <= 25; ++i) {
        shaft->transform().SetPosition({4, 0.02f * static_cast<float>(i), 2});
        Steps(1);
    }
    Seconds(0.5f);
    EXPECT_NEAR(first->transform().Position().y, 0.25f, 0.02f);
    EXPECT_NEAR(second->transform().Position().y, 1.85f, 0.02f);
}

// The start velocity is used for both movement and spin. With everyStep false the push comes once,
// at the first step.
struct ForceCase {
    const char* name;
    float mass;
    float drag;
    Vector3 startVelocity;
    Vector3 force;
    ForceMode mode;
    bool everyStep;
    float expectedSpeed;  // along x after one second
};
void PrintTo(const ForceCase& c, std::ostream* out) {
    *out << c.name;
}

class ForceTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// Pushes along x at every physics step, as the hole pulls the bodies in it.
class Pusher : public Copyable<Pusher> {
public:
    void FixedUpdate() override {
        // An impulse or velocity change given at each step would add up to 50 times the expected
        // speed, hence the single push.
        if (everyStep || !pushed) body->AddForce(force, mode);
        pushed = true;
    }
    Rigidbody* body = nullptr;
    Vector3 force;
    ForceMode mode = ForceMode::Force;
    bool everyStep = true;
    bool pushed = false;
};

TEST_P(ForceTest, SpeedAfterOneSecond) {
    const ForceCase& c = GetParam();
    // Without gravity nothing but the force and the drag changes the speed, and y has to stay at
    // zero.
    Physics::SetGravity({0, 0, 0});
    GameObject* item = MakeObject("item", {0, 5, 0});
    AddSphereTo(item, 0.5f);
    Rigidbody* body = AddBody(item, false);
    body->SetMass(c.mass);
    body->SetDrag(c.drag);
    body->SetAngularDrag(c.drag);
    body->SetVelocity(c.startVelocity);
    body->SetAngularVelocity(c.startVelocity);
    auto* pusher = item->AddComponent<Pusher>();
    pusher->body = body;
    pusher->force = c.force;
    pusher->mode = c.mode;
    pusher->everyStep = c.everyStep;

    Steps(50);
    EXPECT_NEAR(body->Velocity().x, c.expectedSpeed, 1e-4f);
    EXPECT_NEAR(body->Velocity().y, 0.0f, 1e-6f);
    // The force adds no spin, so the spin matches the expected speed only in a case where drag
    // alone acts. The equal drag settings and start values make the two comparable.
    if (c.force == Vector3{}) {
        EXPECT_NEAR(body->AngularVelocity().x, c.expectedSpeed, 1e-4f);
    }
}

// The last value shows the order within a step: drag divides the speed, then the force adds 0.02.
// That gives 1.02 × (1 - 0.371528) = 0.641042. An impulse is divided by the mass of 2, a velocity
// change is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForceTest,
    ::testing::Values(
        ForceCase{"force_1N_1kg", 1, 0, {}, {1, 0, 0}, ForceMode::Force, true, 1.0f},
        ForceCase{"force_1N_2kg", 2, 0, {}, {1, 0, 0}, ForceMode::Force, true, 0.5f},
        ForceCase{"acceleration_ignores_mass", 2, 0, {}, {1, 0, 0}, ForceMode::Acceleration, true, 1.0f},
        ForceCase{"impulse_once", 2, 0, {}, {1, 0, 0}, ForceMode::Impulse, false, 0.5f},
        ForceCase{"velocity_change_once", 2, 0, {}, {1, 0, 0}, ForceMode::VelocityChange, false, 1.0f},
        // Divided by 1 + 1 × 0.02 at each of the 50 steps; against a force the speed tends to 1.02.
        ForceCase{"drag_slows", 1, 1, {1, 0, 0}, {}, ForceMode::Force, true, 0.371528f},
        ForceCase{"drag_against_force", 1, 1, {}, {1, 0, 0}, ForceMode::Force, true, 0.641042f}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PhysicsTest, ForceMovesTheBodyOverTheStepsItActs) {
    Physics::SetGravity({0, 0, 0});
    GameObject* item = MakeObject("item", {0, 5, 0});
    AddSphereTo(item, 0.5f);
    Rigidbody* body = AddBody(item, false);
    auto* pusher = item->AddComponent<Pusher>();
    pusher->body = body;
    pusher->force = {1, 0, 0};
    Steps(50);
    // Velocity first, then position: 0.02² × (1 + 2 + ... + 50).
    EXPECT_NEAR(item->transform().Position().x, 0.51f, 1e-4f);
}

// Fifty steps add 9.81 × 0.02 each, which makes 9.81. The kinematic body also gets a push, and its
// position is compared with zero tolerance.
TEST_F(PhysicsTest, GravityPullsDynamicBodiesOnly) {
    GameObject* falling = MakeObject("falling", {0, 50, 0});
    AddSphereTo(falling, 0.5f);
    Rigidbody* body = AddBody(falling, false);
    GameObject* held = MakeObject("held", {5, 50, 0});
    AddSphereTo(held, 0.5f);
    Rigidbody* kinematic = AddBody(held, true);
    kinematic->AddForce({100, 0, 0});
    Steps(50);
    EXPECT_NEAR(body->Velocity().y, -9.81f, 1e-3f);
    EXPECT_TRUE(Near(held->transform().Position(), {5, 50, 0}, 0.0f));
}

// A refused value leaves the earlier one in place and is logged: mass 0 and -1, the negative drag
// and the NaN make four. The mass of 2 is accepted, so it has to survive both later attempts.
TEST_F(PhysicsTest, InvalidBodySettingsAreRefused) {
    GameObject* item = MakeObject("item", {0, 5, 0});
    Rigidbody* body = AddBody(item, false);
    body->SetMass(2);
    body->SetMass(0);
    body->SetMass(-1);
    body->SetDrag(-0.5f);
    body->SetAngularDrag(std::nanf(""));
    EXPECT_EQ(body->Mass(), 2);
    EXPECT_EQ(body->Drag(), 0);
    EXPECT_EQ(body->AngularDrag(), 0.05f);
    EXPECT_EQ(log.Count("refused"), 4u);
}

// Copies take over the template's mass and kinematic flag, but each has its own body afterwards.
// Making b dynamic lets it fall from y = 3, while a has to stay where it is.
TEST_F(PhysicsTest, TemplateCopiesGetTheirOwnBodies) {
    GameObject* original = GameObject::CreateTemplate("crate");
    AddBoxTo(original, {0.5f, 0.5f, 0.5f});
    Rigidbody* body = AddBody(original, true);
    body->SetMass(3);
    MakeGround(3, 8);

    GameObject* a = GameObject::Instantiate(*original, {1, 0.25f, 1}, Quaternion::Identity());
    GameObject* b = GameObject::Instantiate(*original, {2, 0.25f, 1}, Quaternion::Identity());
    EXPECT_EQ(a->GetComponent<Rigidbody>()->Mass(), 3);
    EXPECT_TRUE(a->GetComponent<Rigidbody>()->IsKinematic());
    b->GetComponent<Rigidbody>()->SetIsKinematic(false);
    b->transform().SetPosition({2, 3, 1});
    Seconds(1.0f);
    EXPECT_NEAR(a->transform().Position().y, 0.25f, 1e-6f);
    EXPECT_NEAR(b->transform().Position().y, 0.25f, 0.01f);
}

}  // namespace

namespace {

// The ball is held over the opening for one step so that a shape with the opening exists first. If
// the collider kept that old triangle list, the ball would fall once released.
TEST_F(PhysicsTest, GroundHandedANewTriangleListIsBuiltAfresh) {
    MeshCollider* ground = MakeGround(3, 5);
    GameObject* item = MakeObject("ball", {3, 0.25f, 5});
    AddSphereTo(item, 0.25f);
    AddBody(item, true);
    Steps(1);

    // A closed ground: the same mesh object, fewer vertices and triangles.
    const std::vector<Vector3> vertices{{0, 0, 0}, {0, 0, 10}, {6, 0, 0}, {6, 0, 10}};
    // Two triangles over the four corners cover the whole 6 × 10 ground, opening included.
    const std::vector<int> triangles{0, 1, 2, 1, 3, 2};
    groundMesh->SetVertices(vertices);
    groundMesh->SetTriangles(triangles);
    ground->SetSharedMesh(groundMesh);
    item->GetComponent<Rigidbody>()->SetIsKinematic(false);
    Seconds(1.0f);
    EXPECT_NEAR(item->transform().Position().y, 0.25f, 0.01f);

    // A broken triangle list leaves the collider without a shape, with an error.
    const std::vector<int> broken{0, 1, 7};
    groundMesh->SetTriangles(broken);
    ground->SetSharedMesh(groundMesh);
    Seconds(1.0f);
    EXPECT_LT(item->transform().Position().y, -1.0f);
    // One message in all, although the collider goes through 50 more steps with the broken list.
    EXPECT_EQ(log.Count("MeshCollider on 'Ground'"), 1u);
}

// There is no ground here, so the crate is falling when its body is destroyed, and only becoming
// static can stop it. Its position is read after that and must then stay exactly the same, even
// when the ball lands on it.
TEST_F(PhysicsTest, CollidersOfARemovedBodyStayAsStaticColliders) {
    GameObject* crate = MakeObject("crate", {0, 2, 0});
    AddBoxTo(crate, {1, 1, 1});
    Rigidbody* body = AddBody(crate, false);
    Seconds(0.2f);
    DestroyImmediate(body);
    Vector3 held = crate->transform().Position();

    GameObject* ball = MakeObject("ball", {0, held.y + 2, 0});
    AddSphereTo(ball, 0.25f);
    AddBody(ball, false);
    Seconds(1.5f);
    EXPECT_EQ(crate->transform().Position(), held);
    // Half the crate's height plus the ball's radius: 0.5 + 0.25 = 0.75.
    EXPECT_NEAR(ball->transform().Position().y, held.y + 0.75f, 0.01f);
}

}  // namespace
