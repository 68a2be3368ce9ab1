/*
 * Tests pools of ready-made copies of a template object. Register makes the copies inactive, Take
 * places and activates one, and ReturnAll deactivates them for reuse. The tests follow the pool's
 * size, the engine's object count and a global count of Awake calls to tell a reused copy from a
 * new one. Pools are found by name through PoolManager, and trouble shows as a null result or a
 * log line.
 */
#include "platform/framework/ObjectPool.h"

#include <set>

#include "support/EngineTest.h"

namespace {

int g_awakes = 0;

class Item : public Copyable<Item> {
public:
    void Awake() override { ++g_awakes; }
};

class ObjectPoolTest : public EngineTest {
protected:
    ObjectPoolTest() {
        // The counter is global and would otherwise carry over from the previous test.
        g_awakes = 0;
        cube->AddComponent<Item>();
        // A scale and a rotation other than the defaults, so that a copy that lost the template's
        // pose would be noticed.
        cube->transform().SetLocalScale({2.0f, 2.0f, 2.0f});
        cube->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    }

    GameObject* cube = GameObject::CreateTemplate("Cube");
};

TEST_F(ObjectPoolTest, CopiesAreMadeInactiveAtRegistrationAndHandedOutWithoutCreatingMore) {
    ObjectPool* pool = PoolManager::Register("Cube", *cube, 3);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(PoolManager::GetPool("Cube"), pool);
    EXPECT_EQ(pool->Size(), 3);
    // Counted after registration, so any copy created later would change the number.
    const size_t objects = engine.ObjectCount();
    EXPECT_EQ(g_awakes, 0);  // nothing of a copy runs before it is taken

    std::set<GameObject*> taken;
    for (int i = 0; i < 3; ++i) {
        GameObject* copy = pool->Take({float(i), 0.0f, 5.0f});
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->ActiveInHierarchy());
        EXPECT_EQ(copy->transform().Position(), (Vector3{float(i), 0.0f, 5.0f}));
        // Without a rotation argument, Take uses the template's own; a given rotation replaces it,
        // as in the reuse below.
        EXPECT_NEAR(copy->transform().EulerAngles().y, 90.0f, 1e-3f);
        EXPECT_NE(copy->GetComponent<Item>(), nullptr);
        taken.insert(copy);
    }
    // A set drops duplicates, so size 3 proves that no copy was handed out twice.
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(g_awakes, 3);
    EXPECT_TRUE(cube->IsTemplate());
    // The copies start inactive without the template itself being switched off.
    EXPECT_TRUE(cube->ActiveSelf());

    pool->ReturnAll();
    for (GameObject* copy : taken) EXPECT_FALSE(copy->ActiveSelf());

    // Reuse: a taken copy comes back with the template's pose, whatever the last user did to it.
    GameObject* again = pool->Take({0.0f, 0.0f, 0.0f}, Quaternion::Identity());
    EXPECT_TRUE(taken.contains(again));
    EXPECT_EQ(again->transform().LocalScale(), (Vector3{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(again->transform().Rotation(), Quaternion::Identity());
    EXPECT_EQ(engine.ObjectCount(), objects);
    EXPECT_FALSE(log.Contains("grew"));
}

TEST_F(ObjectPoolTest, AnEmptyPoolGrowsByOneAndSaysSo) {
    ObjectPool* pool = PoolManager::Register("Cube", *cube, 1);
    GameObject* first = pool->Take({});
    // The only copy is still out, so the pool creates another instead of failing or handing out
    // the first again.
    GameObject* second = pool->Take({});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool->Size(), 2);
    EXPECT_TRUE(log.Contains("Pool 'Cube' was empty and grew to 2 copies"));
}

TEST_F(ObjectPoolTest, CopiesLostToASceneLoadAreReplaced) {
    ObjectPool* pool = PoolManager::Register("Cube", *cube, 2);
    // Loading a scene destroys the copies but not the pool or its template, so Take can build a
    // new copy from it.
    engine.LoadScene({});
    EXPECT_EQ(pool->Size(), 0);
    GameObject* copy = pool->Take({1.0f, 2.0f, 3.0f});
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(pool->Size(), 1);
}

TEST_F(ObjectPoolTest, RegisteringANameAgainKeepsThePoolAndReplacesItsCopies) {
    ObjectPool* pool = PoolManager::Register("Cube", *cube, 2);
    // Held by reference: the copy itself is gone after the frame.
    Ref<GameObject> old = pool->Take({});
    ASSERT_NE(old, nullptr);
    GameObject* sphere = GameObject::CreateTemplate("Sphere");
    // The same pool object is returned, so pointers to it obtained earlier stay good.
    EXPECT_EQ(PoolManager::Register("Cube", *sphere, 4), pool);
    // The count of 2 includes the copy that is still taken.
    EXPECT_TRUE(log.Contains("Pool 'Cube' registered again: its 2 copies are destroyed"));
    // Destruction completes with the frame, and only then does the reference read as null.
    Frames(1);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(pool->Size(), 4);
    EXPECT_EQ(pool->Take({})->Name(), "Sphere");
}

TEST_F(ObjectPoolTest, BadRequestsGiveNullAndAnError) {
    EXPECT_EQ(PoolManager::GetPool("Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains("No object pool named 'Nowhere'"));

    GameObject* live = GameObject::Create("Live");
    EXPECT_EQ(PoolManager::Register("Live", *live, 2), nullptr);
    EXPECT_EQ(PoolManager::Register("Cube", *cube, -1), nullptr);
    // One line for the object that is not a template and one for the negative size.
    EXPECT_EQ(log.Count("needs a template and a size of at least 0"), 2u);
    EXPECT_EQ(PoolManager::GetPool("Live"), nullptr);

    // A size of 0 is allowed; the pool then has to make a copy at the first Take, which needs the
    // template.
    ObjectPool* pool = PoolManager::Register("Cube", *cube, 0);
    DestroyImmediate(cube);
    EXPECT_EQ(pool->Take({}), nullptr);
    EXPECT_TRUE(log.Contains("Pool 'Cube' is empty and its template is gone"));
}

}  // namespace
