/*
 * Checks the life of SingletonMono managers: which component becomes the instance, what the
 * accessor copies or creates when there is none, and when a destroyed instance may be replaced.
 * The tests step the engine with Frames, because duplicates go at the end of a frame and
 * replacement waits for the clock to move.
 */
#include "support/EngineTest.h"
#include "util/SingletonMono.h"

namespace {

class AdNetworksManager : public SingletonMono<AdNetworksManager> {
public:
    // Counts set-ups, so a test can tell an instance set up once from a duplicate that was never
    // set up.
    void AwakeSingleton() override { ++awakeCount; }
    int awakeCount = 0;
};

class FirebaseRemoteConfigController : public SingletonMono<FirebaseRemoteConfigController> {};

using SingletonMonoTest = EngineTest;

TEST_F(SingletonMonoTest, FirstCreatedWinsAndTheDuplicateGoes) {
    GameObject* first = GameObject::Create("first");
    auto* a = first->AddComponent<AdNetworksManager>();
    GameObject* second = GameObject::Create("second");
    // The Ref reads as null once its object is destroyed, where the raw pointer would dangle.
    Ref<GameObject> secondRef = second;
    auto* b = second->AddComponent<AdNetworksManager>();
    EXPECT_EQ(AdNetworksManager::instance(), a);
    EXPECT_EQ(a->awakeCount, 1);
    // Must be read before the next frame, while the deactivated duplicate still exists.
    EXPECT_EQ(b->awakeCount, 0);
    EXPECT_FALSE(second->ActiveSelf());
    Frames(1);
    EXPECT_EQ(secondRef, nullptr);
    EXPECT_EQ(AdNetworksManager::instance(), a);
    EXPECT_TRUE(first->SurvivesSceneLoad());
}

TEST_F(SingletonMonoTest, AccessorCreatesANamedSurvivingObject) {
    AdNetworksManager* m = AdNetworksManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().Name(), "AdNetworksManager");
    EXPECT_EQ(m->awakeCount, 1);
    engine.LoadScene({});
    EXPECT_EQ(AdNetworksManager::instance(), m);
    // Still 1, so the scene load neither replaced the manager nor set it up again.
    EXPECT_EQ(m->awakeCount, 1);
}

TEST_F(SingletonMonoTest, NotRecreatedInTheFrameOfItsDestruction) {
    AdNetworksManager* m = AdNetworksManager::instance();
    DestroyImmediate(&m->gameObject());
    EXPECT_EQ(AdNetworksManager::instance(), nullptr);
    // Shows that the refused access created no object behind the scenes.
    EXPECT_EQ(engine.ObjectCount(), 0u);
    // The other manager type has its own bookkeeping.
    EXPECT_NE(FirebaseRemoteConfigController::instance(), nullptr);
    Frames(1);
    AdNetworksManager* again = AdNetworksManager::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->awakeCount, 1);
}

TEST_F(SingletonMonoTest, StandingClockKeepsTheDestroyedInstanceAway) {
    Frames(1);
    // With the clock stopped, three frames pass but no time does, so the accessor still returns
    // null. One frame with a moving clock ends the wait.
    Time::SetTimeScale(0);
    DestroyImmediate(&AdNetworksManager::instance()->gameObject());
    Frames(3);
    EXPECT_EQ(AdNetworksManager::instance(), nullptr);
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_NE(AdNetworksManager::instance(), nullptr);
}

TEST_F(SingletonMonoTest, DestroyedDuplicateLeavesTheInstanceInPlace) {
    Frames(1);
    auto* a = GameObject::Create("a")->AddComponent<AdNetworksManager>();
    GameObject::Create("b")->AddComponent<AdNetworksManager>();
    Frames(1);  // the duplicate is destroyed at the end of this frame, recording its time
    // The time recorded for the duplicate must not make the accessor hide the living instance.
    EXPECT_EQ(AdNetworksManager::instance(), a);
}

TEST_F(SingletonMonoTest, InactiveSceneComponentIsCopied) {
    GameObject* parent = GameObject::Create("scene");
    // The parent is switched off before the component is added, so the component does not wake and
    // claim the instance itself.
    parent->SetActive(false);
    GameObject* holder = GameObject::Create("holder", &parent->transform());
    auto* m = holder->AddComponent<AdNetworksManager>();
    // Inactive and not created: found by the search of inactive objects and copied.
    AdNetworksManager* copy = AdNetworksManager::instance();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m);
    EXPECT_TRUE(copy->gameObject().SurvivesSceneLoad());
    EXPECT_EQ(copy->awakeCount, 1);
}

TEST_F(SingletonMonoTest, TemplateIsCopiedWhenNothingElseExists) {
    GameObject* tmpl = GameObject::CreateTemplate("ManagerTemplate");
    tmpl->AddComponent<AdNetworksManager>();
    AdNetworksManager* m = AdNetworksManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->gameObject().IsTemplate());
    // A copy keeps the template's name, whereas an object made from nothing is named after the
    // class.
    EXPECT_EQ(m->gameObject().Name(), "ManagerTemplate");
    EXPECT_EQ(m->awakeCount, 1);
}

}  // namespace
