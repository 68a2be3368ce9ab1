/*
 * Pins down when the engine calls components and when objects come and go. Recorder components
 * write each call into a shared list, the tests step virtual frames of 1/60 s, and the exact order
 * in the list is compared. Activation and enabling act at once, Start waits for a frame, and
 * Destroy, like a scene load asked for during a frame, waits for that frame's end. Later tests
 * cover templates and their copies, searches, scene loads, messages and platform notifications.
 */
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineTest.h"

namespace {

// Shared by every Recorder, so that calls of different components can be compared in one order.
// The tag before the dot tells them apart.
std::vector<std::string> g_calls;

class Recorder : public Copyable<Recorder> {
public:
    explicit Recorder(std::string tag = "r") : tag(std::move(tag)) {}
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    // The call is noted before the callback runs, so anything the callback causes stands after
    // "Update" in the list.
    void Update() override {
        g_calls.push_back(tag + ".Update");
        if (onUpdate) onUpdate();
    }
    void FixedUpdate() override { g_calls.push_back(tag + ".FixedUpdate"); }
    // The hook lets a test ask for more destructions while one is under way.
    void OnDestroy() override {
        g_calls.push_back(tag + ".OnDestroy");
        if (onDestroy) onDestroy();
    }
    std::string tag;
    std::function<void()> onUpdate;
    std::function<void()> onDestroy;
};

// Frame calls that come from a base between the component and Component, and a type with only one of them.
class StepCounter : public Component {
public:
    void Update() override { ++updates; }
    int updates = 0;
};
// Declares no Update itself, so the engine has to find the one in StepCounter.
class InheritsUpdate final : public Copyable<InheritsUpdate, StepCounter> {};
class OnlyFixed final : public Copyable<OnlyFixed> {
public:
    void FixedUpdate() override { ++steps; }
    int steps = 0;
};

class LifecycleTest : public EngineTest {
protected:
    // Empties the list left by the test before, as g_calls is a global.
    LifecycleTest() { g_calls.clear(); }
};

TEST_F(LifecycleTest, CallsRunInFrameOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    g_calls.clear();

    Frames(1);  // 1/60 s: no whole physics step yet
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "a.Update"}));
    g_calls.clear();

    Frames(1);  // the accumulator now holds 1/30 s: one 0.02 s step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.FixedUpdate", "a.Update"}));
    g_calls.clear();

    Destroy(go);
    EXPECT_TRUE(g_calls.empty());  // deferred to the end of the frame
    Frames(1);
    // The frame may still make its own FixedUpdate and Update calls before the destruction, so
    // only the last two entries are looked at.
    EXPECT_EQ(g_calls.back(), "a.OnDestroy");
    EXPECT_EQ(g_calls[g_calls.size() - 2], "a.OnDisable");
}

TEST_F(LifecycleTest, ComponentCreatedDuringAFrameStartsInTheNextOne) {
    GameObject* go = GameObject::Create("a");
    auto* a = go->AddComponent<Recorder>("a");
    Frames(1);
    // The callback clears itself, so "b" is added in one frame only. Its Awake and OnEnable run
    // inside AddComponent, before the frame goes on.
    a->onUpdate = [&] {
        go->AddComponent<Recorder>("b");
        a->onUpdate = nullptr;
    };
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable"}));
    g_calls.clear();
    Frames(1);
    // Start comes ahead of the fixed step as well as of Update. This third frame has a step
    // because about 0.013 s was left over and 0.017 s is added, which makes 0.03 s.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                 "b.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilFirstActivation) {
    GameObject* parent = GameObject::Create("parent");
    // Must come before the child gets its component, since on an active object Awake and OnEnable
    // run during AddComponent.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->AddComponent<Recorder>("c");
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(g_calls.empty());
    Frames(2);
    EXPECT_TRUE(g_calls.empty());

    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    parent->SetActive(true);
    // Awake belongs to the first activation alone; switching off and on again adds just OnDisable
    // and OnEnable.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameCalls) {
    auto* r = GameObject::Create("a")->AddComponent<Recorder>("a");
    // Disabled before any frame has run, so its Start is still owed when it is enabled again.
    r->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    g_calls.clear();
    r->SetEnabled(true);
    Frames(1);
    // OnEnable is called by SetEnabled itself and Start by the frame after it. Any later calls of
    // that frame are left unchecked.
    EXPECT_EQ(g_calls.front(), "a.OnEnable");
    EXPECT_EQ(g_calls[1], "a.Start");
}

// The frame's calls follow switches made by earlier calls of the same frame: a later component disabled is
// passed over, a later one activated is called, and the next frame calls the same ones again.
TEST_F(LifecycleTest, UpdatesFollowSwitchesMadeEarlierInTheFrame) {
    Recorder* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject::Create("b")->AddComponent<Recorder>("b");
    Recorder* c = GameObject::Create("c")->AddComponent<Recorder>("c");
    GameObject* d = GameObject::Create("d");
    d->AddComponent<Recorder>("d");
    // Lets all four components get their Start calls over with, so that none turns up in the list
    // compared below.
    Frames(2);
    d->SetActive(false);
    Frames(2);
    g_calls.clear();
    a->onUpdate = [&] {
        c->SetEnabled(false);
        d->SetActive(true);
        a->onUpdate = nullptr;
    };
    Frames(2);
    // Fixed steps do not fall evenly on frames, so they are taken out and the expected list holds
    // just switches and updates.
    std::erase_if(g_calls, [](const std::string& call) { return call.ends_with(".FixedUpdate"); });
    // The first five entries are the first frame: the switches act inside a's Update, then b and d
    // are updated and c is passed over. The last three are the second frame, where c is still
    // disabled and a's callback is gone.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "c.OnDisable", "d.OnEnable", "b.Update", "d.Update",
                                                 "a.Update", "b.Update", "d.Update"}));
}

TEST_F(LifecycleTest, ReferencesTurnNullOnceDestroyed) {
    GameObject* go = GameObject::Create("a");
    // A Ref can be asked after the destruction, whereas the plain pointer go must not be used once
    // the frame has ended.
    Ref<GameObject> object = go;
    Ref<Recorder> component = go->AddComponent<Recorder>("a");
    Destroy(go);
    EXPECT_TRUE(object);  // still there until the end of the frame
    Frames(1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(component, nullptr);

    GameObject* other = GameObject::Create("b");
    Ref<GameObject> immediate = other;
    // Needs no frame: the reference is already null when the call returns.
    DestroyImmediate(other);
    EXPECT_EQ(immediate, nullptr);
}

TEST_F(LifecycleTest, DestroyingAnObjectDestroysItsChildren) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->AddComponent<Recorder>("c");
    // Only the parent is passed to Destroy, so this reference turning null shows that the child
    // went with it.
    Ref<GameObject> childRef = child;
    Destroy(parent);
    Frames(1);
    EXPECT_EQ(childRef, nullptr);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "c.OnDestroy"), g_calls.end());
}

TEST_F(LifecycleTest, DestroysAskedForDuringADestructionFinishInTheSameFrame) {
    // a's destruction asks for b's, and b's for a component of c: a chain over both kinds.
    auto* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject* b = GameObject::Create("b");
    auto* bRecorder = b->AddComponent<Recorder>("b");
    GameObject* c = GameObject::Create("c");
    auto* cRecorder = c->AddComponent<Recorder>("c");
    Ref<GameObject> bRef = b;
    Ref<Recorder> cRef = cRecorder;
    // Runs while the destructions of a frame are being carried out, so the engine has to take up
    // requests that arrive during that work.
    a->onDestroy = [&] { Destroy(b); };
    bRecorder->onDestroy = [&] { Destroy(cRecorder); };
    Frames(1);

    Destroy(&a->gameObject());
    // Destroy itself calls nothing yet, so the list now holds just what the coming frame does.
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(bRef, nullptr);
    EXPECT_EQ(cRef, nullptr);
    // All in this frame, after its frame calls.
    const std::vector<std::string> destructions{"a.OnDisable", "a.OnDestroy", "b.OnDisable",
                                                "b.OnDestroy", "c.OnDisable", "c.OnDestroy"};
    // Guards the line below: with fewer than six entries, end() - 6 would point before the start
    // of the list.
    ASSERT_GE(g_calls.size(), destructions.size());
    EXPECT_EQ(std::vector<std::string>(g_calls.end() - 6, g_calls.end()), destructions);
    EXPECT_TRUE(c->ActiveInHierarchy());  // only its component was asked for
}

TEST_F(LifecycleTest, InstanceIdsAreUnique) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("a");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    // Compares a component with an object, so ids must differ across the two kinds and not just
    // within one.
    EXPECT_NE(a->AddComponent<Recorder>()->GetInstanceID(), b->GetInstanceID());
}

TEST_F(LifecycleTest, FrameCallsReachInheritedOverridesAndCopies) {
    GameObject* tmpl = GameObject::CreateTemplate("Counter");
    tmpl->AddComponent<InheritsUpdate>();
    tmpl->AddComponent<OnlyFixed>();
    // One object comes from copying a template and the other from AddComponent, so both ways of
    // making a component must lead to the same frame calls.
    GameObject* copy = GameObject::Instantiate(*tmpl, Vector3{}, Quaternion::Identity());
    GameObject* made = GameObject::Create("made");
    made->AddComponent<InheritsUpdate>();
    made->AddComponent<OnlyFixed>();
    // The counts follow from the time: 60 frames of 1/60 s make 1 s, and 1 s holds 50 steps of
    // 0.02 s.
    Frames(60);  // one second: 60 frames, 50 physics steps
    for (GameObject* object : {copy, made}) {
        EXPECT_EQ(object->GetComponent<InheritsUpdate>()->updates, 60) << object->Name();
        EXPECT_EQ(object->GetComponent<OnlyFixed>()->steps, 50) << object->Name();
    }
}

TEST_F(LifecycleTest, TemplatesAreNeverCalledAndCopiesAre) {
    GameObject* tmpl = GameObject::CreateTemplate("Cube");
    tmpl->AddComponent<Recorder>("t");
    GameObject::CreateTemplate("Part", &tmpl->transform())->AddComponent<Recorder>("p");
    tmpl->SetLayer(3);
    tmpl->transform().SetLocalScale({2, 2, 2});
    Frames(2);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    // With both flags set the search reaches the template's component, which the plain search
    // above leaves out.
    EXPECT_NE(engine.FindObjectOfType<Recorder>(true, true), nullptr);

    GameObject* copy = GameObject::Instantiate(*tmpl, Vector3{1, 0, 2}, Quaternion::Identity());
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_EQ(copy->Layer(), 3);
    EXPECT_EQ(copy->transform().Position(), (Vector3{1, 0, 2}));
    EXPECT_EQ(copy->transform().LocalScale(), (Vector3{2, 2, 2}));
    ASSERT_EQ(copy->transform().ChildCount(), 1);
    // The copies carry the tags of their templates, and the parent gets both of its calls before
    // the child gets any.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t.Awake", "t.OnEnable", "p.Awake", "p.OnEnable"}));
    // Two rather than four: the copies are counted, the two components on the templates are not.
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 2u);
}

TEST_F(LifecycleTest, FindsObjectsByNameAndComponentsByType) {
    GameObject* a = GameObject::Create("hole");
    GameObject* child = GameObject::Create("rim", &a->transform());
    auto* r = child->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("rim"), child);
    EXPECT_EQ(a->GetComponentInChildren<Recorder>(), r);
    EXPECT_EQ(a->transform().Find("rim"), &child->transform());
    child->SetActive(false);
    EXPECT_EQ(GameObject::Find("rim"), nullptr);
    // An inactive child is passed over unless true is given, and the engine's own search below
    // follows the same rule.
    EXPECT_EQ(a->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Recorder>(true), r);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(true), r);
}

// A kept list must follow every addition and destruction, and never hold a template.
TEST_F(LifecycleTest, AKeptListOfATypeFollowsAdditionsAndDestructions) {
    // Made before any Recorder exists, so its content has to come from later additions and not
    // from a single search at the start.
    ComponentsOfType<Recorder> recorders;
    EXPECT_TRUE(recorders.All().empty());
    GameObject::CreateTemplate("Cube")->AddComponent<Recorder>("t");
    auto* first = GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject* second = GameObject::Create("b");
    auto* last = second->AddComponent<Recorder>("b");
    EXPECT_EQ(recorders.All(), (std::vector<Recorder*>{first, last}));
    // Deactivating does not remove a component from All(), as the check after the next destruction
    // shows; it only makes FirstActive() pass it over.
    first->gameObject().SetActive(false);
    EXPECT_EQ(recorders.FirstActive(), last);
    EXPECT_EQ(recorders.FirstActive(), engine.FindObjectOfType<Recorder>());
    DestroyImmediate(second);
    EXPECT_EQ(recorders.All(), (std::vector<Recorder*>{first}));
    EXPECT_EQ(recorders.FirstActive(), nullptr);
    // Destroys the component and not its object, which is inactive by now. The list must drop it
    // all the same once the frame ends.
    Destroy(first);
    Frames(1);
    EXPECT_TRUE(recorders.All().empty());
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlySurvivors) {
    GameObject* kept = GameObject::Create("kept");
    kept->AddComponent<Recorder>("k");
    kept->DontDestroyOnLoad();
    GameObject::Create("gone")->AddComponent<Recorder>("g");
    Ref<GameObject> keptRef = kept;
    Frames(1);
    g_calls.clear();
    bool built = false;
    // No frame is running, so the load is complete when the call returns. The builder runs after
    // the old objects are gone, which is why it cannot find "gone".
    engine.LoadScene([&] {
        built = true;
        EXPECT_EQ(GameObject::Find("gone"), nullptr);
    });
    EXPECT_TRUE(built);
    EXPECT_TRUE(keptRef);
    // Nothing from "k": a survivor is not disabled and enabled again by the load.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"g.OnDisable", "g.OnDestroy"}));
    EXPECT_FLOAT_EQ(Time::TimeSinceLevelLoad(), 0.0f);
}

TEST_F(LifecycleTest, SceneLoadAskedDuringAFrameHappensAtItsEnd) {
    auto* r = GameObject::Create("a")->AddComponent<Recorder>("a");
    Ref<Recorder> ref = r;
    bool built = false;
    r->onUpdate = [&] {
        // The load would destroy the very component whose Update is running, so it is put off and
        // the builder has not run when LoadScene returns.
        engine.LoadScene([&] { built = true; });
        EXPECT_FALSE(built);
    };
    Frames(1);
    EXPECT_TRUE(built);
    EXPECT_EQ(ref, nullptr);
}

TEST_F(LifecycleTest, ChildLeavesItsParentToSurviveSceneLoads) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({1, 2, 3});
    GameObject* child = GameObject::Create("child", &parent->transform());
    // Takes the child out of its parent, which would otherwise take it along when destroyed. The
    // world position stays: it was {1, 2, 3} through the parent and is still that without one.
    child->DontDestroyOnLoad();
    EXPECT_EQ(child->transform().Parent(), nullptr);
    EXPECT_EQ(child->transform().Position(), (Vector3{1, 2, 3}));
    Ref<GameObject> childRef = child;
    engine.LoadScene({});
    EXPECT_TRUE(childRef);
}

class Listener : public Copyable<Listener> {
public:
    void Awake() override {
        // The handler holds this, so each instance registers its own in Awake. The text is stored
        // as a new string, because a string_view owns nothing.
        RegisterMessage("OnConsent", [this](std::string_view text) { received.emplace_back(text); });
    }
    std::vector<std::string> received;
};

TEST_F(LifecycleTest, MessagesReachOnlyRegisteredNames) {
    auto* listener = GameObject::Create("GDPR")->AddComponent<Listener>();
    EXPECT_TRUE(engine.SendMessageToObject("GDPR", "OnConsent", "1"));
    // The object exists and has an Awake method, but a message finds names given to
    // RegisterMessage, not methods.
    EXPECT_FALSE(engine.SendMessageToObject("GDPR", "Awake", ""));
    EXPECT_FALSE(engine.SendMessageToObject("Nobody", "OnConsent", "2"));
    EXPECT_EQ(listener->received, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(log.Contains("no receiver"));
}

class PauseListener : public Copyable<PauseListener> {
public:
    void OnApplicationPause(bool p) override { pauses.push_back(p); }
    void OnApplicationQuit() override { ++quits; }
    std::vector<bool> pauses;
    int quits = 0;
};

TEST_F(LifecycleTest, PlatformNotificationsReachActiveComponents) {
    auto* active = GameObject::Create("a")->AddComponent<PauseListener>();
    GameObject* off = GameObject::Create("b");
    auto* inactive = off->AddComponent<PauseListener>();
    // Switched off before the notifications are sent; its empty list at the end shows that it was
    // passed over.
    off->SetActive(false);
    engine.SendApplicationPause(true);
    engine.SendApplicationPause(false);
    engine.SendApplicationQuit();
    EXPECT_EQ(active->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(active->quits, 1);
    EXPECT_TRUE(inactive->pauses.empty());
}

}  // namespace
