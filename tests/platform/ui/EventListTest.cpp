/*
 * Checks the order in which an EventList calls its receivers, and what happens when receivers are
 * destroyed, added during a call or copied along with a button. Every Receiver writes its object's
 * name and the called method into one vector owned by the fixture, so calls to different objects
 * can be compared as a single sequence.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventList.h"
#include "support/EngineTest.h"

namespace {

class Receiver : public Copyable<Receiver> {
public:
    void First() { calls->push_back(Name() + ".First"); }
    void Second() { calls->push_back(Name() + ".Second"); }
    // First and Second use this without a check, so MakeReceiver sets it before handing the
    // receiver out.
    std::vector<std::string>* calls = nullptr;
};

class EventListTest : public EngineTest {
protected:
    Receiver* MakeReceiver(const std::string& name) {
        Receiver* r = GameObject::Create(name)->AddComponent<Receiver>();
        r->calls = &calls;
        return r;
    }
    std::vector<std::string> calls;
};

TEST_F(EventListTest, CallsReceiversInBindingOrder) {
    Receiver* a = MakeReceiver("a");
    Receiver* b = MakeReceiver("b");
    EventList<> list;
    // Receivers are bound in a different order from their creation, and b twice, so only binding
    // order can give the expected sequence.
    list.Bind(*b, &Receiver::Second);
    list.Bind([&] { calls.push_back("free"); });
    list.Bind(*a, &Receiver::First);
    list.Bind(*b, &Receiver::First);
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Second", "free", "a.First", "b.First"}));
}

TEST_F(EventListTest, SkipsADestroyedReceiverWithAWarning) {
    Receiver* a = MakeReceiver("a");
    Receiver* b = MakeReceiver("b");
    EventList<> list;
    list.Bind(*a, &Receiver::First);
    list.Bind(*b, &Receiver::First);
    // The list still holds the binding to a, and Invoke has to notice that its target is gone and
    // carry on with b.
    DestroyImmediate(&a->gameObject());
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.First"}));
    EXPECT_TRUE(log.Contains("skipped a receiver that was destroyed"));
}

TEST_F(EventListTest, PassesArgumentsAndTakesNewReceiversFromTheNextInvocation) {
    EventList<int> list;
    std::vector<int> seen;
    list.Bind([&](int v) {
        seen.push_back(v);
        // Binds once, during the first call. The new receiver must wait for the next one:
        // Invoke(1) gives 1, Invoke(2) gives 2 and 20. Had it run at once, a 10 would follow the
        // 1.
        if (seen.size() == 1) list.Bind([&](int w) { seen.push_back(w * 10); });
    });
    list.Invoke(1);
    list.Invoke(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 20}));
    EXPECT_EQ(list.Count(), 2u);
}

TEST_F(EventListTest, ACopiedButtonKeepsItsReceivers) {
    Receiver* a = MakeReceiver("a");
    GameObject* original = GameObject::CreateTemplate("button");
    // The receiver lies outside the copied object, so the copy's binding must still lead to the
    // same a.
    original->AddComponent<Button>()->onClick.Bind(*a, &Receiver::First);
    GameObject* copy = GameObject::Instantiate(*original);
    copy->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.First"}));
}

}  // namespace
