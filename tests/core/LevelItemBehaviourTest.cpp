/*
 * Follows items of a running level as they drop below the ground: an item reports itself to the
 * game once, is frozen and switched off, and counts towards the absorbed total only if it is no
 * obstacle. The fixture builds a level of normal items and obstacles and taps to start it; the
 * tests then move an item by hand or let it fall, and run frames so that it can notice its height.
 */
#include <algorithm>

#include "core/FlowFixture.h"
#include "platform/physics/Physics.h"

namespace {

using State = GameController::LevelState;

class LevelItemBehaviourTest : public FlowFixture {
protected:
    void SetUp() override {
        // Each position differs, because ItemAt tells the items apart by position alone.
        AddLevel({Normal({1, 0, 2}), Normal({2, 0, 3}), Normal({3, 0, 4}), Obstacle({4, 0, 5}),
                  Obstacle({1, 0, 8}), Normal({3, 0, 20})});
        BuildGame();
        GameController::OnTapPerformed();
    }

    // Compares positions exactly, so it must be called before the wanted item has moved.
    LevelItemBehaviour& ItemAt(Vector3 position) {
        const std::vector<LevelItemBehaviour*> items = ActiveItems();
        const auto found =
            std::ranges::find_if(items, [&](auto* item) { return item->transform().Position() == position; });
        EXPECT_NE(found, items.end());
        return **found;
    }

    static void MoveTo(LevelItemBehaviour& item, float y) {
        Vector3 position = item.transform().Position();
        position.y = y;
        item.transform().SetPosition(position);
    }
};

TEST_F(LevelItemBehaviourTest, ReportsOnceWhenBelowTheGround) {
    LevelItemBehaviour& item = ItemAt({1, 0, 2});
    auto& body = *item.gameObject().GetComponent<Rigidbody>();
    MoveTo(item, -1.0f);
    Frames(3);
    EXPECT_EQ(game->currentItemsAbsorbed, 0) << "exactly -1 is not below the ground yet";
    EXPECT_TRUE(item.gameObject().ActiveSelf());

    // The body is made dynamic and given a speed so that the checks below can see the report make
    // it kinematic again and stop it.
    body.SetIsKinematic(false);
    body.SetVelocity({0, -3, 0});
    MoveTo(item, -1.001f);
    Frames(1);
    EXPECT_EQ(game->currentItemsAbsorbed, 1);
    EXPECT_FALSE(item.gameObject().ActiveSelf());
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_EQ(body.Velocity(), Vector3::Zero());
    Frames(5);
    EXPECT_EQ(game->currentItemsAbsorbed, 1);
}

TEST_F(LevelItemBehaviourTest, AReleasedItemFallsThroughAndReportsItself) {
    LevelItemBehaviour& item = ItemAt({2, 0, 3});
    item.gameObject().GetComponent<Rigidbody>()->SetIsKinematic(false);  // as the hole does; no ground here
    // The limit of 120 frames ends the loop even if the item never reports.
    for (int frame = 0; frame < 120 && item.gameObject().ActiveSelf(); ++frame) {
        EXPECT_EQ(game->currentItemsAbsorbed, 0);
        Frames(1);
    }
    EXPECT_FALSE(item.gameObject().ActiveSelf());
    EXPECT_EQ(game->currentItemsAbsorbed, 1);
    EXPECT_LT(item.transform().Position().y, -1.0f);
    EXPECT_GT(item.transform().Position().y, -1.5f) << "reported in the first frame below the ground";
}

TEST_F(LevelItemBehaviourTest, AnObstacleAfterTheRunEndedIsStillRemoved) {
    LevelItemBehaviour& first = ItemAt({4, 0, 5});
    LevelItemBehaviour& second = ItemAt({1, 0, 8});
    MoveTo(first, -2);
    Frames(1);
    ASSERT_EQ(GameController::CurrentState(), State::GameNotActive);
    MoveTo(second, -2);
    Frames(1);
    EXPECT_FALSE(second.gameObject().ActiveSelf());
    // One sound for two obstacles: only the first one ended the run.
    EXPECT_EQ(SoundsPlayed("lost"), 1u);
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
}

TEST_F(LevelItemBehaviourTest, TypeAndLayerSwitchAtOnce) {
    LevelItemBehaviour& item = ItemAt({3, 0, 4});
    // No frame runs in this test, so each switch has to take effect inside the call itself.
    const auto& renderer = *item.gameObject().GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer.SharedMaterial(), itemMaterial);
    item.SetType(ItemKind::Obstacle);
    EXPECT_EQ(renderer.SharedMaterial(), obstacleMaterial);
    item.SetType(ItemKind::Normal);
    EXPECT_EQ(renderer.SharedMaterial(), itemMaterial);

    EXPECT_EQ(item.gameObject().Layer(), Physics::NameToLayer("Absorbing"));
    item.Deactivate();
    EXPECT_EQ(item.gameObject().Layer(), Physics::NameToLayer("Default"));
    item.Activate();
    EXPECT_EQ(item.gameObject().Layer(), Physics::NameToLayer("Absorbing"));
}

}  // namespace
