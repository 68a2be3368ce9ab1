/*
 * Steps the simulation by hand and checks what trigger volumes, inactive objects and collision
 * layers do to the objects in it. A test places a volume that carries a TriggerLog, moves or
 * reconfigures another object, runs Steps or Seconds, and then reads the log, since events appear
 * only once a step has run. Log counts add up over a test, so a later expectation includes the
 * earlier events. The fixture with zero gravity keeps bodies still unless a test moves them; tests
 * about falling or resting need gravity.
 */
#include <gmock/gmock.h>

#include "PhysicsTest.h"
#include "platform/physics/PhysicsLayers.h"

namespace {

// A static trigger volume, like the hole's, at the origin.
struct Volume {
    // The pointers name one object and two of its components, and nothing here deletes them. Tests
    // move or relabel the volume through `object`, compare events against `collider` and count
    // them in `log`.
    GameObject* object;
    BoxCollider* collider;
    TriggerLog* log;
};

// With the default size the box reaches 0.5 from its centre on each axis. No Rigidbody is added,
// so whatever should be reported by the volume has to bring a body of its own.
Volume MakeVolume(Vector3 position = {}, Vector3 size = {1, 1, 1}) {
    GameObject* object = MakeObject("volume", position);
    BoxCollider* collider = AddBoxTo(object, size, true);
    return {object, collider, object->AddComponent<TriggerLog>()};
}

class TriggerTest : public PhysicsTest {
protected:
    // Without gravity a dynamic body keeps exactly the velocity it is given, which the distances
    // worked out below rely on. A test that needs falling bodies sets gravity again in its own
    // body, which runs after this constructor.
    TriggerTest() { Physics::SetGravity({0, 0, 0}); }
};

TEST_F(TriggerTest, EnterAndLeaveReachBothObjectsWithTheOtherCollider) {
    Volume volume = MakeVolume();
    GameObject* item = MakeObject("item", {3, 0, 0});
    SphereCollider* sphere = AddSphereTo(item, 0.2f);
    AddBody(item, true);
    auto* itemLog = item->AddComponent<TriggerLog>();
    // The item starts at x = 3, far from the volume, so the empty log shows that the enter below
    // comes from the move and not from creating the objects.
    Steps(2);
    EXPECT_TRUE(volume.log->entries.empty());

    // At x = 0.4 the sphere spans 0.2 to 0.6 and the volume ends at 0.5, so a partial overlap has
    // to be enough.
    item->transform().SetPosition({0.4f, 0, 0});  // a kinematic body follows its transform
    Steps(1);
    // The size is asserted, not just expected, because the next lines index into the vector.
    ASSERT_EQ(volume.log->entries.size(), 1u);
    EXPECT_TRUE(volume.log->entries[0].enter);
    EXPECT_EQ(volume.log->entries[0].other, sphere);
    ASSERT_EQ(itemLog->entries.size(), 1u);
    EXPECT_TRUE(itemLog->entries[0].enter);
    EXPECT_EQ(itemLog->entries[0].other, volume.collider);

    Steps(10);  // staying inside repeats nothing
    EXPECT_EQ(volume.log->entries.size(), 1u);

    // This time the volume moves away and the item stays: the volume now spans -3.5 to -2.5 on x,
    // with the sphere still at 0.4.
    volume.object->transform().SetPosition({-3, 0, 0});  // a static trigger moves with its transform too
    Steps(1);
    ASSERT_EQ(volume.log->entries.size(), 2u);
    EXPECT_FALSE(volume.log->entries[1].enter);
    EXPECT_EQ(volume.log->entries[1].other, sphere);
    ASSERT_EQ(itemLog->entries.size(), 2u);
    EXPECT_FALSE(itemLog->entries[1].enter);
}

TEST_F(TriggerTest, EachColliderOfABodyEntersAndLeavesOnItsOwn) {
    Volume volume = MakeVolume();
    GameObject* item = MakeObject("item", {3, 0, 0});
    SphereCollider* sphere = AddSphereTo(item, 0.2f);
    // The part has no body of its own, so its box joins the body of its parent. It sits 0.3 above
    // the item, which puts both colliders inside the volume once the item is at the origin: the
    // box then spans 0.2 to 0.4 on y.
    GameObject* part = MakeObject("part", {3, 0.3f, 0}, &item->transform());
    BoxCollider* box = AddBoxTo(part, {0.2f, 0.2f, 0.2f});
    Rigidbody* body = AddBody(item, true);
    EXPECT_EQ(box->attachedRigidbody(), body);
    EXPECT_EQ(sphere->attachedRigidbody(), body);
    EXPECT_EQ(volume.collider->attachedRigidbody(), nullptr);

    item->transform().SetPosition({0, 0, 0});
    Steps(1);
    ASSERT_EQ(volume.log->Enters(), 2);
    std::vector<Collider*> others{volume.log->entries[0].other, volume.log->entries[1].other};
    // Both enters arrive in the same step and their order is not part of the contract, so either
    // order passes.
    EXPECT_THAT(others, ::testing::UnorderedElementsAre(sphere, box));

    // Only the part leaves.
    part->transform().SetLocalPosition({0, 2, 0});
    // By its transform the part is now at y = 1.9, outside the volume. Its shape in the body is
    // still 0.3 above the item, at y = 0.2, so no exit may be logged.
    item->transform().SetPosition({0, -0.1f, 0});
    Steps(1);
    EXPECT_EQ(volume.log->Exits(), 0)
        << "a collider in a body keeps the place it had when the body was built";

    // Moving the body takes both shapes along, so each one logs its own exit.
    item->transform().SetPosition({3, 0, 0});
    Steps(1);
    EXPECT_EQ(volume.log->Exits(), 2);
}

TEST_F(TriggerTest, OverlapsWithoutABodyReportNothing) {
    Volume volume = MakeVolume();
    GameObject* wall = MakeObject("wall", {0.3f, 0, 0});
    // The wall spans 0.05 to 0.55 on x, so it really does overlap the volume; the silence comes
    // from neither side having a Rigidbody.
    AddBoxTo(wall, {0.5f, 0.5f, 0.5f});
    auto* wallLog = wall->AddComponent<TriggerLog>();
    Steps(3);
    EXPECT_TRUE(volume.log->entries.empty());
    EXPECT_TRUE(wallLog->entries.empty());
}

// With the body simulated before the trigger exists, re-adding it as dynamic turns the order in which
// Bullet pairs the two around; the overlap must still be the same one.
class DynamicInsideTest : public TriggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DynamicInsideTest, SwitchingABodyToDynamicInsideKeepsItInside) {
    const bool bodyFirst = GetParam();
    GameObject* item = nullptr;
    Rigidbody* body = nullptr;
    // Captures by reference, so `item` and `body` are filled in whichever of the two places below
    // makes the call.
    auto makeItem = [&] {
        item = MakeObject("item", {0, 0, 0});
        // A box: Bullet puts a sphere first in its pairs whatever the order, a box takes the pair's.
        AddBoxTo(item, {0.4f, 0.4f, 0.4f});
        body = AddBody(item, true);
    };
    if (bodyFirst) {
        makeItem();
        Steps(1);  // in the simulation before the trigger is
    }
    Volume volume = MakeVolume({0, 0, 0}, {2, 2, 2});
    if (!bodyFirst) makeItem();
    Steps(1);
    ASSERT_EQ(volume.log->Enters(), 1);

    body->SetIsKinematic(false);
    body->SetVelocity({0.5f, 0, 0});
    // Twenty steps at 0.5 units per second cover 0.2 units, which makes a step 0.02 seconds.
    Steps(20);  // 0.2 units on, still inside
    EXPECT_NEAR(item->transform().Position().x, 0.2f, 1e-3f);
    EXPECT_EQ(volume.log->Enters(), 1);
    EXPECT_EQ(volume.log->Exits(), 0);

    // The volume reaches x = 1 and the item is 0.2 from centre to side, so they part at 1.2, after
    // 120 steps in all. The 170 steps run by now leave a wide margin.
    Steps(150);  // out at 1.2
    EXPECT_EQ(volume.log->Exits(), 1);
    EXPECT_EQ(volume.log->Enters(), 1);
}

INSTANTIATE_TEST_SUITE_P(BodyOlderOrYounger, DynamicInsideTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "BodyFirst" : "TriggerFirst"; });

// Deactivates its own object when it enters a trigger, as an item that falls away does.
class LeaveOnEnter : public Copyable<LeaveOnEnter> {
public:
    // The object goes inactive while its own enter event is still being delivered, which is the
    // case the last part of the next test covers.
    void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
};

TEST_F(TriggerTest, InactiveObjectsLeaveSilentlyAndComeBack) {
    Volume volume = MakeVolume();
    GameObject* item = MakeObject("item", {0, 0, 0});
    AddSphereTo(item, 0.2f);
    AddBody(item, true);
    auto* itemLog = item->AddComponent<TriggerLog>();
    Steps(1);
    ASSERT_EQ(volume.log->Enters(), 1);

    // Deactivating inside the volume ends the overlap without an exit on either side, so code that
    // counts enters against exits can't rely on them balancing.
    item->SetActive(false);
    Steps(5);
    EXPECT_EQ(volume.log->Exits(), 0);
    EXPECT_EQ(itemLog->Exits(), 0);

    item->SetActive(true);
    Steps(1);
    // The overlap was forgotten while the item was inactive, so coming back in the same place
    // counts as a new enter.
    EXPECT_EQ(volume.log->Enters(), 2);
    EXPECT_EQ(volume.log->Exits(), 0);

    // Deactivated by the call itself: the volume still hears the enter, then nothing more.
    GameObject* runner = MakeObject("runner", {0, 0, 0});
    AddSphereTo(runner, 0.2f);
    AddBody(runner, true);
    runner->AddComponent<LeaveOnEnter>();
    Steps(3);
    // Two enters come from the item and one from the runner.
    EXPECT_EQ(volume.log->Enters(), 3);
    EXPECT_EQ(volume.log->Exits(), 0);
    EXPECT_FALSE(runner->ActiveSelf());
}

TEST_F(TriggerTest, InactiveBodiesStopAndStopHolding) {
    Physics::SetGravity({0, -9.81f, 0});
    GameObject* floor = MakeObject("floor", {0, -0.5f, 0});
    AddBoxTo(floor, {4, 1, 4});
    // The ball's radius is 0.25 and the top of the floor is at y = 0, so the ball starts exactly
    // at rest on it.
    GameObject* ball = MakeObject("ball", {0, 0.25f, 0});
    AddSphereTo(ball, 0.25f);
    AddBody(ball, false);
    GameObject* stone = MakeObject("stone", {1, 5, 0});
    AddSphereTo(stone, 0.25f);
    AddBody(stone, false);
    Seconds(0.5f);
    EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.01f);

    Vector3 stonePosition = stone->transform().Position();
    stone->SetActive(false);
    // The ball must start to fall although it had come to rest. Half a second of free fall is
    // about 1.2 units, well past the -0.5 checked below.
    floor->SetActive(false);
    Seconds(0.5f);
    // Exact equality is intended: an inactive body is not moved at all, even in mid-fall.
    EXPECT_EQ(stone->transform().Position(), stonePosition);
    EXPECT_LT(ball->transform().Position().y, -0.5f);

    stone->SetActive(true);
    Seconds(0.1f);
    EXPECT_LT(stone->transform().Position().y, stonePosition.y);
}

TEST_F(TriggerTest, LayerNamesAreLookedUpAndDefined) {
    EXPECT_EQ(Physics::NameToLayer("Default"), 0);
    EXPECT_EQ(Physics::NameToLayer("Absorbing"), 1);
    EXPECT_EQ(Physics::NameToLayer("Hole"), -1);
    EXPECT_EQ(Physics::NameToLayer(""), -1);
    EXPECT_EQ(Physics::DefineLayer("Hole"), 2);
    // Defining a known name again returns its index and takes no new slot.
    EXPECT_EQ(Physics::DefineLayer("Hole"), 2);
    EXPECT_EQ(Physics::NameToLayer("Hole"), 2);
    EXPECT_EQ(Physics::LayerToName(2), "Hole");
    EXPECT_EQ(Physics::LayerToName(40), "");

    EXPECT_EQ(Physics::DefineLayer(""), -1);
    // Free slots are handed out in rising order, so this fills the table from 3 up and leaves no
    // room for the next name.
    for (int i = 3; i < PhysicsLayers::MAX_LAYERS; ++i)
        EXPECT_EQ(Physics::DefineLayer("L" + std::to_string(i)), i);
    EXPECT_EQ(Physics::DefineLayer("one too many"), -1);
    // One message is for the empty name and one for the name that found no slot.
    EXPECT_EQ(log.Count("Physics.DefineLayer"), 2u);

    EXPECT_TRUE(Physics::LayerCollision(0, 31));
    Physics::SetLayerCollision(0, 31, false);
    // Set as (0, 31) and read as (31, 0), because the matrix is symmetric.
    EXPECT_FALSE(Physics::LayerCollision(31, 0));
    // Layer 32 is just past the last valid one, 31, so the call is reported.
    Physics::SetLayerCollision(0, 32, false);
    EXPECT_EQ(log.Count("Physics.SetLayerCollision"), 1u);
}

// Derives from PhysicsTest directly, so gravity is not switched off and the ball can fall.
class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LayerMatrixTest, DecidesContactsAndTriggers) {
    const bool collide = GetParam();
    const int hole = Physics::DefineLayer("Hole");
    const int floorLayer = Physics::DefineLayer("Floor");
    const int absorbing = Physics::NameToLayer("Absorbing");
    Physics::SetLayerCollision(absorbing, hole, collide);
    Physics::SetLayerCollision(absorbing, floorLayer, collide);

    GameObject* floor = MakeObject("floor", {0, -0.5f, 0});
    floor->SetLayer(floorLayer);
    AddBoxTo(floor, {4, 1, 4});
    GameObject* ball = MakeObject("ball", {0, 0.25f, 0});
    ball->SetLayer(absorbing);
    AddSphereTo(ball, 0.25f);
    AddBody(ball, false);

    // The floor ends at x = 2, so the pair at x = 3 is checked apart from the ball and the floor.
    Volume volume = MakeVolume({3, 0, 0});
    volume.object->SetLayer(hole);
    GameObject* item = MakeObject("item", {3, 0, 0});
    item->SetLayer(absorbing);
    AddSphereTo(item, 0.2f);
    // A kinematic item stays in the volume under gravity, so only the matrix decides whether an
    // enter is logged.
    AddBody(item, true);

    Seconds(0.5f);
    if (collide) {
        EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.01f);
        EXPECT_EQ(volume.log->Enters(), 1);
    } else {
        EXPECT_LT(ball->transform().Position().y, -0.5f);
        EXPECT_EQ(volume.log->Enters(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, LayerMatrixTest, ::testing::Bool());

TEST_F(TriggerTest, LayerAndMatrixChangesTakeEffectAtTheNextStep) {
    const int hole = Physics::DefineLayer("Hole");
    const int absorbing = Physics::NameToLayer("Absorbing");
    // The item starts on the Default layer, so switching this pair off keeps the first steps
    // silent although the two overlap.
    Physics::SetLayerCollision(PhysicsLayers::DEFAULT, hole, false);
    Volume volume = MakeVolume();
    volume.object->SetLayer(hole);
    GameObject* item = MakeObject("item", {0, 0, 0});
    AddSphereTo(item, 0.2f);
    AddBody(item, true);
    Steps(3);
    EXPECT_EQ(volume.log->Enters(), 0);

    item->SetLayer(absorbing);
    Steps(1);
    EXPECT_EQ(volume.log->Enters(), 1);

    item->SetLayer(PhysicsLayers::DEFAULT);  // no longer meeting the volume ends the overlap
    Steps(1);
    EXPECT_EQ(volume.log->Exits(), 1);

    // The item hasn't moved; changing the matrix alone is enough to start the overlap again.
    Physics::SetLayerCollision(PhysicsLayers::DEFAULT, hole, true);
    Steps(1);
    EXPECT_EQ(volume.log->Enters(), 2);

    // Default and the hole's layer meet at this point, so treating 77 as Default carries the
    // overlap on. Ending and restarting it would raise the count to 3.
    item->SetLayer(77);
    Steps(1);
    EXPECT_EQ(volume.log->Enters(), 2) << "an unknown layer collides as Default";
    EXPECT_TRUE(log.Contains("layer 77"));
}

}  // namespace
