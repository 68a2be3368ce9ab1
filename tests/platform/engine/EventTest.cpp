/*
 * Checks listener order, removal by id, and changes made to an event while it is being invoked,
 * either by a listener or by a second thread.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/engine/Event.h"

namespace {

TEST(EventTest, InvokesInOrderAndRemovesById) {
    Event<int> ev;
    std::vector<int> seen;
    ev += [&](int v) { seen.push_back(v); };
    ListenerId second = ev += [&](int v) { seen.push_back(v * 10); };
    ev.Invoke(1);
    ev -= second;
    ev.Invoke(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(ev.Count(), 1u);
}

TEST(EventTest, ChangesDuringAnInvocationAreSafe) {
    Event<> ev;
    int added = 0, late = 0;
    ListenerId lateId = 0;
    ev += [&] {
        ev += [&] { ++added; };
        // The id is captured by reference because it is assigned only after this listener is
        // added. The removal takes effect at once, whereas the addition waits for the next Invoke.
        ev -= lateId;
    };
    lateId = ev += [&] { ++late; };
    ev.Invoke();
    EXPECT_EQ(added, 0);
    EXPECT_EQ(late, 0);
    ev.Invoke();
    EXPECT_EQ(added, 1);
    // Three remain: the outer listener and one added by each of the two invocations.
    EXPECT_EQ(ev.Count(), 3u);
}

TEST(EventTest, ConcurrentEventToleratesChangesFromAnotherThread) {
    ConcurrentEvent<int> ev;
    std::atomic<int> total{0};
    ev += [&](int v) { total += v; };
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            ListenerId id = ev += [](int) {};
            ev -= id;
        }
    });
    for (int i = 0; i < 20000; ++i) ev.Invoke(1);
    stop = true;
    churn.join();
    EXPECT_EQ(total, 20000);
    EXPECT_EQ(ev.Count(), 1u);
}

}  // namespace
