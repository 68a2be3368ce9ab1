/*
 * Checks how levels are built from pooled items and how the hole travels from the first playground
 * to the second. Tests of pools, placement and gates build only the level part and call it
 * directly; those that need stage counts or the transition build the whole game and go through
 * GameController. The transition centres the hole, drives it along the path and then starts the
 * second stage. GroundGenerator::stopVerticalMeshGen is on during the path drive, and the tests
 * use it to tell that phase from the centring.
 */
#include <algorithm>
#include <tuple>

#include "core/FlowFixture.h"
#include "platform/physics/Physics.h"

namespace {

class LevelControllerTest : public FlowFixture {
protected:
    // Sorted along the level, so that two sets of positions compare whatever the pools' order.
    static std::vector<Vector3> Sorted(std::vector<Vector3> positions) {
        // Compares z first, then x and y, so items at the same z still have a fixed order.
        std::ranges::sort(positions, {}, [](Vector3 p) { return std::tuple(p.z, p.x, p.y); });
        return positions;
    }
    static std::vector<Vector3> Positions(const std::vector<LevelItemBehaviour*>& items) {
        std::vector<Vector3> positions;
        for (const LevelItemBehaviour* item : items) positions.push_back(item->transform().Position());
        return Sorted(std::move(positions));
    }

    // Items on this layer can be absorbed; first-stage obstacles leave it for "Default" during the
    // transition.
    int Absorbing() const { return Physics::NameToLayer("Absorbing"); }
    int Default() const { return Physics::NameToLayer("Default"); }
};

TEST_F(LevelControllerTest, PoolsFollowTheShapeOrderWhateverTheDatabaseOrder) {
    BuildLevels();
    ASSERT_EQ(levels->itemsPools.size(), 4u);
    // The number of the shape is its index in itemsPools, so a pool in the wrong slot would hand
    // out items of the wrong shape.
    for (int shape = 0; shape < 4; ++shape) {
        ASSERT_NE(levels->itemsPools[static_cast<size_t>(shape)], nullptr);
        EXPECT_EQ(levels->itemsPools[static_cast<size_t>(shape)]->Name(), SHAPE_NAMES[shape]);
    }
}

// A database without the Sphere: every other shape still takes its own pool, and the Sphere has none.
TEST_F(LevelControllerTest, AMissingShapeLeavesOnlyItsOwnPoolEmpty) {
    AddLevel({Normal({1, 0, 1}, Level::Item::Cylinder), Normal({2, 0, 2}, Level::Item::Piramide),
              Normal({1, 0, 20})});
    BuildLevels();
    std::erase_if(itemsDatabase.items, [](const LevelItem& e) { return e.partType == Level::Item::Sphere; });
    // Cleared with the entry, so that no link to the erased item is left when Awake runs again.
    itemsDatabase.itemsLink.clear();
    levels->Awake();
    ASSERT_EQ(levels->itemsPools.size(), 4u);
    // The empty slot is kept as null. Closing the gap would shift the later shapes to the wrong
    // index.
    EXPECT_EQ(levels->itemsPools[1], nullptr);
    for (int shape : {0, 2, 3}) {
        ASSERT_NE(levels->itemsPools[static_cast<size_t>(shape)], nullptr);
        EXPECT_EQ(levels->itemsPools[static_cast<size_t>(shape)]->Name(), SHAPE_NAMES[shape]);
    }
    EXPECT_TRUE(log.Contains("shape Sphere has no template"));
    // A level load also places the path spheres. With no pool for them they are left out, and the
    // other items still appear.
    levels->LoadLevel(1);
    for (const LevelItemBehaviour* item : ActiveItems()) EXPECT_NE(item->item, Level::Item::Sphere);
}

TEST_F(LevelControllerTest, ASecondLevelReplacesTheFirstEntirely) {
    AddLevel({Normal({1, 0, 1}), Normal({2, 0, 2}, Level::Item::Cylinder), Obstacle({3, 0, 3}),
              Obstacle({4, 0, 4}, Level::Item::Piramide), Normal({1, 0, 20})});
    AddLevel({Normal({2, 0, 5}, Level::Item::Sphere), Obstacle({1, 0, 6}, Level::Item::Cylinder),
              Obstacle({3, 0, 22}), Normal({4, 0, 18})});
    BuildLevels();
    levels->LoadLevel(1);
    levels->OpenGates();
    Frames(5);  // the gates are half open when the next level comes
    levels->LoadLevel(2);

    // The four items of level 2 and the two path spheres. Any item left active from level 1 would
    // make the lists differ in length.
    const std::vector<Vector3> secondLevelAndSpheres{{2, 0, 5},  {1, 0, 6},     {3, 0, 22},
                                                     {4, 0, 18}, {1, 0, 11.5f}, {4, 0, 13.5f}};
    EXPECT_EQ(Positions(ActiveItems()), Sorted(secondLevelAndSpheres));

    // Of the two obstacles of level 2, only the one at z 6 lies in the first stage; the one at z
    // 22 does not belong in the list.
    ASSERT_EQ(levels->firstStageObstaclesList.size(), 1u);
    EXPECT_EQ(levels->firstStageObstaclesList[0]->transform().Position(), (Vector3{1, 0, 6}));
    EXPECT_EQ(levels->firstStageObstaclesList[0]->item, Level::Item::Cylinder);

    // A full second, longer than the gates need to open, so a tween still running would have shown
    // itself.
    Frames(60);
    EXPECT_EQ(gates->LocalScale(), Vector3::One()) << "the first level's gate tween must not reopen them";
}

TEST_F(LevelControllerTest, StageMembershipIsDecidedByZAlone) {
    struct Case {
        float z;
        int first, second;
        bool firstStageObstacle;
    };
    // Both limits are exclusive: 9.49 is first stage and 9.5 none, 15.5 is none and 15.51 second
    // stage. Obstacles follow the same lower limit but are never counted as items.
    const Case cases[] = {
        {.z = 0.6f, .first = 1, .second = 0, .firstStageObstacle = true},
        {.z = 9.49f, .first = 1, .second = 0, .firstStageObstacle = true},
        {.z = 9.5f, .first = 0, .second = 0, .firstStageObstacle = false},
        {.z = 12, .first = 0, .second = 0, .firstStageObstacle = false},
        {.z = 15.5f, .first = 0, .second = 0, .firstStageObstacle = false},
        {.z = 15.51f, .first = 0, .second = 1, .firstStageObstacle = false},
        {.z = 24.4f, .first = 0, .second = 1, .firstStageObstacle = false},
    };
    for (const Case& c : cases) {
        // Each case is a level of its own, with an item and an obstacle at the same z, so case i
        // is loaded as level i + 1.
        AddLevel({Normal({2, 0, c.z}), Obstacle({3, 0, c.z})});
    }
    // The whole game is built because the item counts are read through GameController.
    BuildGame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        levels->LoadLevel(static_cast<int>(i) + 1);
        EXPECT_EQ(GameController::FirstStageItemsAmount(), cases[i].first) << "z = " << cases[i].z;
        EXPECT_EQ(GameController::SecondStageItemsAmount(), cases[i].second) << "z = " << cases[i].z;
        EXPECT_EQ(levels->firstStageObstaclesList.size(), cases[i].firstStageObstacle ? 1u : 0u)
            << "z = " << cases[i].z;
    }
}

TEST_F(LevelControllerTest, PlacementsTakeTheirPoseTypeAndTheSpheresTheLayout) {
    Level::ItemSave turned = Obstacle({2, 0, 4}, Level::Item::Piramide);
    turned.rotation = {0, 90, 0};
    turned.scale = {0.5f, 2, 0.5f};
    AddLevel({turned});
    BuildLevels({{1, 0, 11}, {4, 0.2f, 13}});
    pathLayout->GetChild(1)->SetLocalScale({3, 3, 3});  // only the first marker's scale counts
    levels->LoadLevel(1);

    std::vector<LevelItemBehaviour*> items = ActiveItems();
    // The placed obstacle and one sphere for each of the two markers.
    ASSERT_EQ(items.size(), 3u);
    const auto placed = std::ranges::find_if(items, [](auto* i) { return i->item == Level::Item::Piramide; });
    // Checked with an assertion because the iterator is dereferenced next.
    ASSERT_NE(placed, items.end());
    LevelItemBehaviour& item = **placed;
    EXPECT_EQ(item.type, ItemKind::Obstacle);
    EXPECT_EQ(item.gameObject().GetComponent<MeshRenderer>()->SharedMaterial(), obstacleMaterial);
    EXPECT_EQ(item.gameObject().Layer(), Absorbing());
    // Placed items start kinematic, so they stay where they are until the hole's trigger makes
    // them dynamic.
    EXPECT_TRUE(item.gameObject().GetComponent<Rigidbody>()->IsKinematic());
    // Compared with a tolerance, since the angle is worked out again from a quaternion.
    EXPECT_NEAR(item.transform().EulerAngles().y, 90, 1e-3);
    EXPECT_EQ(item.transform().LocalScale(), (Vector3{0.5f, 2, 0.5f}));

    for (LevelItemBehaviour* sphere : items) {
        if (sphere == &item) continue;
        EXPECT_EQ(sphere->item, Level::Item::Sphere);
        EXPECT_EQ(sphere->type, ItemKind::Normal);
        EXPECT_EQ(sphere->transform().LocalScale(), PATH_SPHERE_SCALE);
        EXPECT_EQ(sphere->transform().Rotation(), Quaternion::Identity());
    }
    // Sorted by z, the obstacle at 4 is first and the spheres follow. Each lies 0.5 further along
    // than its marker, 11 giving 11.5 and 13 giving 13.5, with x and height unchanged.
    EXPECT_EQ(Positions(items)[1], (Vector3{1, 0, 11.5f}));
    EXPECT_EQ(Positions(items)[2], (Vector3{4, 0.2f, 13.5f}));
}

TEST_F(LevelControllerTest, GatesOpenOverTheTweenAndCloseAtOnce) {
    BuildLevels();
    levels->OpenGates();
    // After 12 frames, 0.2 s, the gates are part way; after 32, about 0.53 s, they must be fully
    // open.
    Frames(12);
    EXPECT_GT(gates->LocalScale().y, 0.0f);
    EXPECT_LT(gates->LocalScale().y, 1.0f);
    Frames(20);
    EXPECT_EQ(gates->LocalScale(), Vector3::Zero());
    levels->CloseGates();
    // No frame runs in between: closing sets the scale directly, without a tween.
    EXPECT_EQ(gates->LocalScale(), Vector3::One());
}

// The hole starts off centre: it is centred first, then driven along the path while the first-stage
// obstacles sit on the "Default" layer and the second playground's obstacle stays absorbable.
TEST_F(LevelControllerTest, TheTransitionCarriesTheHoleToTheSecondPlayground) {
    AddLevel({Normal({1, 0, 2}), Obstacle({2, 0, 7}), Obstacle({3, 0, 20}), Normal({3, 0, 21})});
    BuildGame();
    GameController::OnTapPerformed();
    // The path lies at x = 2.75, so starting at 1.0 makes the centring phase necessary.
    hole->transform().SetPosition({1.0f, 0, 4});
    ASSERT_EQ(levels->firstStageObstaclesList.size(), 1u);
    // Taken before the stage ends, so that the layer of the same obstacle can be followed through
    // the transition.
    LevelItemBehaviour* firstStageObstacle = levels->firstStageObstaclesList[0];
    const std::vector<LevelItemBehaviour*> items = ActiveItems();
    const auto secondStageObstacle = std::ranges::find_if(
        items, [](auto* i) { return i->type == ItemKind::Obstacle && i->transform().Position().z > 15.5f; });
    ASSERT_NE(secondStageObstacle, items.end());

    // The only first-stage item, so this call ends the stage and starts the transition before it
    // returns.
    GameController::OnItemAbsorbed();
    ASSERT_EQ(GameController::CurrentState(), GameController::LevelState::Changing);
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_EQ(firstStageObstacle->gameObject().Layer(), Default());
    EXPECT_EQ((*secondStageObstacle)->gameObject().Layer(), Absorbing());
    // From 1.0 the first step goes 0.04 towards 2.75, before any frame has run.
    EXPECT_NEAR(hole->transform().Position().x, 1.04f, 1e-5f) << "the first centring step runs at once";
    EXPECT_FALSE(aroundHoleMesh->ActiveSelf());

    // Without this flag the checks inside the loop could be skipped unnoticed if the path phase
    // never came.
    bool sawPathDrive = false;
    while (GameController::CurrentState() == GameController::LevelState::Changing &&
           engine.Clock().gameTime < 10) {
        Frames(1);
        if (GroundGenerator::stopVerticalMeshGen) {
            sawPathDrive = true;
            // The drive begins only once the hole is centred, and moves it along z alone.
            EXPECT_FLOAT_EQ(hole->transform().Position().x, 2.75f);
            EXPECT_TRUE(aroundHoleMesh->ActiveSelf());
        }
    }
    EXPECT_TRUE(sawPathDrive);
    EXPECT_EQ(GameController::CurrentState(), GameController::LevelState::Second);
    EXPECT_FLOAT_EQ(hole->transform().Position().x, 2.75f);
    EXPECT_NEAR(hole->transform().Position().z, 16.1f, 0.01f);
    EXPECT_FALSE(GroundGenerator::stopVerticalMeshGen);
    EXPECT_FALSE(aroundHoleMesh->ActiveSelf());
    // The layer is restored on arrival, so the pooled obstacle can be absorbed again when it is
    // reused.
    EXPECT_EQ(firstStageObstacle->gameObject().Layer(), Absorbing());
    EXPECT_EQ(gates->LocalScale(), Vector3::Zero());
}

TEST_F(LevelControllerTest, ACentredHoleGoesStraightOntoThePath) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    BuildGame();
    GameController::OnTapPerformed();
    // Already at the x of the path, so no centring is needed and the drive starts within the
    // absorb call.
    hole->transform().SetPosition({2.75f, 0, 4});
    GameController::OnItemAbsorbed();
    EXPECT_TRUE(GroundGenerator::stopVerticalMeshGen);
    EXPECT_TRUE(aroundHoleMesh->ActiveSelf());
    // The step on the path is 0.08 along z: 4 becomes 4.08.
    EXPECT_NEAR(hole->transform().Position().z, 4.08f, 1e-5f) << "the first path step runs at once";
}

// A level button pressed while the hole is on the path: the new level must not be carried off.
TEST_F(LevelControllerTest, ALevelLoadedDuringTheTransitionStaysAtItsStart) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    BuildGame();
    GameController::OnTapPerformed();
    GameController::OnItemAbsorbed();
    Frames(30);
    // Ensures the hole is on the path when the level is changed; otherwise the test would only
    // cover the centring.
    ASSERT_TRUE(GroundGenerator::stopVerticalMeshGen);

    GameController::LoadNextLevel();
    EXPECT_FALSE(GroundGenerator::stopVerticalMeshGen);
    EXPECT_FALSE(aroundHoleMesh->ActiveSelf());
    // Taken right after the load, so any later difference means that the old transition is still
    // moving the hole.
    const Vector3 holeAfterLoad = hole->transform().Position();
    // Five seconds, time for a surviving transition to move the hole, open the gates or start the
    // second stage.
    Frames(300);
    EXPECT_EQ(GameController::CurrentState(), GameController::LevelState::First);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_EQ(hole->transform().Position(), holeAfterLoad);
    EXPECT_EQ(gates->LocalScale(), Vector3::One());
}

// SKIP pressed twice, and the transition asked for again: one routine carries the hole, and loading a
// level stops it, so nothing drives the new level's hole.
TEST_F(LevelControllerTest, OneTransitionAtATimeAndALevelLoadStopsIt) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 21})});
    BuildGame();
    GameController::OnTapPerformed();
    hole->transform().SetPosition({1.0f, 0, 4});
    GameController::SkipFirstStage();
    GameController::SkipFirstStage();
    // Called directly, past the state check that makes the second skip do nothing, so the level
    // code itself must refuse a second routine.
    levels->OnFirstStageCompleted();
    // Three routines would each take a step at once and bring the hole to 1.0 + 3 × 0.04 = 1.12.
    EXPECT_NEAR(hole->transform().Position().x, 1.04f, 1e-5f) << "one centring step, not three";
    Frames(30);

    GameController::LoadNextLevel();
    const Vector3 holeAfterLoad = hole->transform().Position();
    Frames(300);
    // A second routine that the load had failed to stop would move the hole during these frames.
    EXPECT_EQ(hole->transform().Position(), holeAfterLoad);
    EXPECT_EQ(GameController::CurrentState(), GameController::LevelState::First);
}

}  // namespace
