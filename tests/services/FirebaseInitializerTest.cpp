/*
 * Drives the initializer frame by frame and checks, through the log and two events, how its
 * dependency check ends: available, unavailable, or without an answer because no client was
 * started. The first two tests add their listeners before running a frame, since the events are
 * not replayed to late ones. FramesUntil waits for the asynchronous answer, and the frames run
 * after it would bring a repeated or unwanted event to light.
 */
#include "services/FirebaseInitializer.h"

#include <atomic>
#include <thread>

#include "ServicesFixture.h"

namespace {

using FirebaseInitializerTest = ServicesFixture;

TEST_F(FirebaseInitializerTest, BothEventsFireOnceEachOnTheirThreads) {
    StartAnalytics("");
    FirebaseInitializer* bootstrap = FirebaseInitializer::instance();
    std::atomic<int> workerCalls{0}, mainCalls{0};
    // Written on the worker thread and read here, so it is atomic like the counters. The plain
    // mainThread will do because its listener is expected on the thread that runs the frames.
    std::atomic<std::thread::id> workerThread;
    std::thread::id mainThread;
    bootstrap->onFirebaseInitializedFirebaseThread += [&] {
        workerThread = std::this_thread::get_id();
        ++workerCalls;
    };
    bootstrap->onFirebaseInitialized += [&] {
        mainThread = std::this_thread::get_id();
        ++mainCalls;
    };

    Frames(2);
    EXPECT_FALSE(log.Contains("CheckAndFixDependenciesAsync")) << "the check waits two frames";
    Frames(1);
    EXPECT_TRUE(log.Contains("CheckAndFixDependenciesAsync"));
    ASSERT_TRUE(FramesUntil([&] { return mainCalls > 0; }));
    Frames(10);
    EXPECT_EQ(workerCalls, 1);
    EXPECT_EQ(mainCalls, 1);
    EXPECT_NE(workerThread.load(), std::this_thread::get_id());
    EXPECT_EQ(mainThread, std::this_thread::get_id());
    EXPECT_TRUE(bootstrap->isFirebaseInitialized());
    EXPECT_EQ(bootstrap->dependencyStatus.load(), DependencyStatus::Available);
    EXPECT_TRUE(log.Contains("dependencyStatus  Available"));

    int late = 0;
    bootstrap->onFirebaseInitialized += [&] { ++late; };
    bootstrap->onFirebaseInitializedFirebaseThread += [&] { ++late; };
    Frames(10);
    EXPECT_EQ(late, 0) << "no replay for late listeners";
}

TEST_F(FirebaseInitializerTest, UnavailableDependenciesRaiseNeitherEvent) {
    // Has to happen before StartAnalytics: a plain file already holding the directory's name is
    // what makes the check end in UnavailablePermission.
    dir.Write("data", "a file where the data directory should be");
    StartAnalytics("");
    FirebaseInitializer* bootstrap = FirebaseInitializer::instance();
    std::atomic<int> calls{0};
    bootstrap->onFirebaseInitializedFirebaseThread += [&] { ++calls; };
    bootstrap->onFirebaseInitialized += [&] { ++calls; };
    ASSERT_TRUE(FramesUntil([&] { return log.Contains("Could not resolve all Firebase dependencies"); }));
    // The failure is already logged here, so these frames give a wrongly raised event time to
    // arrive.
    Frames(30);
    EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailablePermission"));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(bootstrap->isFirebaseInitialized());
}

TEST_F(FirebaseInitializerTest, WithoutAClientOnlyTheFirstLineIsWritten) {
    FirebaseInitializer* bootstrap = FirebaseInitializer::instance();
    Frames(30);
    EXPECT_TRUE(log.Contains("CheckAndFixDependenciesAsync"));
    EXPECT_FALSE(log.Contains("dependencyStatus"));
    EXPECT_FALSE(bootstrap->isFirebaseInitialized());
}

}  // namespace
