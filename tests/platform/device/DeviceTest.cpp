/*
 * Checks the device services: whether a local network is there, the app identifier, UUIDs, the
 * advertising identifier and the analytics switches. Reachable builds a fake interface list so the
 * network rule can be tested without the machine's real interfaces, and
 * AskForAdvertisingIdentifier turns the asynchronous request into a plain return value. The
 * offline flag and the current operator settings are shared by the process, so tests that change
 * them put them back; where an InMemorySettings object exists, it supplies the store the services
 * use.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <future>
#include <set>
#include <thread>
#include <vector>

#include "platform/device/OperatorSettings.h"
#include "support/InMemorySettings.h"

namespace {

struct Interface {
    unsigned flags;
    int family;  // AF_UNSPEC for an interface without an address
};

// Lays the entries out as the linked list that getifaddrs would return. Both vectors get their
// full size first, because the nodes point into them and growth would leave those pointers
// dangling.
bool Reachable(const std::vector<Interface>& list) {
    std::vector<sockaddr_storage> addresses(list.size());
    std::vector<ifaddrs> nodes(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        addresses[i].ss_family = static_cast<sa_family_t>(list[i].family);
        nodes[i].ifa_flags = list[i].flags;
        nodes[i].ifa_addr =
            list[i].family == AF_UNSPEC ? nullptr : reinterpret_cast<sockaddr*>(&addresses[i]);
        // The last node ends the list with null, as the walk over it expects.
        nodes[i].ifa_next = i + 1 < list.size() ? &nodes[i + 1] : nullptr;
    }
    return HasLocalNetwork(list.empty() ? nullptr : nodes.data());
}

TEST(DeviceTest, ANonLoopbackInterfaceThatIsUpWithAnAddressIsALocalNetwork) {
    EXPECT_FALSE(Reachable({}));
    EXPECT_FALSE(Reachable({{IFF_UP | IFF_LOOPBACK, AF_INET}, {IFF_UP | IFF_LOOPBACK, AF_INET6}}));
    EXPECT_FALSE(Reachable({{0, AF_INET}}));         // down
    EXPECT_FALSE(Reachable({{IFF_UP, AF_UNSPEC}}));  // no address
    EXPECT_FALSE(Reachable({{IFF_UP, AF_PACKET}}));  // a link-layer entry only
    // One good entry is enough, even after a loopback entry that does not count.
    EXPECT_TRUE(Reachable({{IFF_UP | IFF_LOOPBACK, AF_INET}, {IFF_UP, AF_INET}}));
    EXPECT_TRUE(Reachable({{IFF_UP, AF_INET6}}));
}

TEST(DeviceTest, OfflineIsNeverReachable) {
    Device::SetOffline(true);
    EXPECT_EQ(Device::InternetReachability(), NetworkReachability::NotReachable);
    // Shared by the whole process, so leaving it set would make later tests offline too.
    Device::SetOffline(false);
}

TEST(DeviceTest, TheAppIdentifierIsTheOperatorSetting) {
    OperatorSettings settings;
    ASSERT_EQ(settings.Set("app.identifier", "org.example.holes"), "");
    OperatorSettings::SetCurrent(settings);
    EXPECT_EQ(Device::AppIdentifier(), "org.example.holes");
    OperatorSettings::SetCurrent({});
}

TEST(DeviceTest, UuidsAreRandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = NewUuidV4();
        ASSERT_TRUE(IsUuidText(id)) << id;
        // Character 14 opens the third group and holds the version. Character 19 opens the fourth,
        // where the variant's top bits 10 leave just 8, 9, a or b.
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
    // One digit short, then a plus sign in place of the first hyphen, then upper case: the text
    // form accepted is strict in length, separators and case.
    EXPECT_FALSE(IsUuidText("1b4e28ba-2fa1-4d2b-9f0c-5a8a1c3e7d2"));
    EXPECT_FALSE(IsUuidText("1b4e28ba+2fa1-4d2b-9f0c-5a8a1c3e7d20"));
    EXPECT_FALSE(IsUuidText("1B4E28BA-2FA1-4D2B-9F0C-5A8A1C3E7D20"));
}

struct Answer {
    std::string identifier;
    bool tracking;
    std::string error;
    std::thread::id thread;
};

// Blocks until the callback has answered. The answer is copied out with the callback's thread id,
// so the caller can compare it with its own.
Answer AskForAdvertisingIdentifier() {
    std::promise<Answer> promise;
    Device::RequestAdvertisingIdentifierAsync(
        [&](const std::string& id, bool tracking, const std::string& e) {
            promise.set_value({id, tracking, e, std::this_thread::get_id()});
        });
    Answer answer = promise.get_future().get();
    // The callback holds the local promise by reference, so wait for the answering to finish
    // before the promise goes out of scope.
    Device::WaitForAnswers();
    return answer;
}

TEST(DeviceTest, TheAdvertisingIdentifierIsMadeOnceAndKeptUntilDeleted) {
    InMemorySettings settings;
    Answer first = AskForAdvertisingIdentifier();
    EXPECT_NE(first.thread, std::this_thread::get_id()) << "answered from another thread";
    EXPECT_TRUE(IsUuidText(first.identifier)) << first.identifier;
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(settings.store->GetString(Device::ADVERTISING_ID_KEY), first.identifier);
    // A second request must find the stored identifier instead of making a new one.
    EXPECT_EQ(AskForAdvertisingIdentifier().identifier, first.identifier);

    // Deleting the key acts as a reset: the next request makes a different identifier.
    settings.store->DeleteKey(Device::ADVERTISING_ID_KEY);
    std::string fresh = AskForAdvertisingIdentifier().identifier;
    EXPECT_TRUE(IsUuidText(fresh));
    EXPECT_NE(fresh, first.identifier);

    settings.store->SetString(Device::ADVERTISING_ID_KEY, "not an identifier");
    EXPECT_TRUE(IsUuidText(AskForAdvertisingIdentifier().identifier)) << "a damaged entry is replaced";
}

// No InMemorySettings is made here, so there is nowhere to keep an identifier; the callback still
// runs, with an empty identifier and an error text.
TEST(DeviceTest, WithoutAStoreTheAnswerIsAnError) {
    Answer answer = AskForAdvertisingIdentifier();
    EXPECT_EQ(answer.identifier, "");
    EXPECT_FALSE(answer.error.empty());
}

TEST(DeviceTest, EngineAnalyticsSwitchesAreKeptInTheStoreAndStartOff) {
    InMemorySettings settings;
    EXPECT_FALSE(EngineAnalytics::DeviceStatsEnabled());
    EXPECT_FALSE(EngineAnalytics::Enabled());
    EngineAnalytics::SetDeviceStatsEnabled(true);
    EngineAnalytics::SetEnabled(true);
    EXPECT_EQ(settings.store->GetInt(EngineAnalytics::DEVICE_STATS_KEY), 1);
    EXPECT_EQ(settings.store->GetInt(EngineAnalytics::ENABLED_KEY), 1);
    // Turning one switch off must leave the other on, which shows they are stored under separate
    // keys.
    EngineAnalytics::SetEnabled(false);
    EXPECT_FALSE(EngineAnalytics::Enabled());
    EXPECT_TRUE(EngineAnalytics::DeviceStatsEnabled());
}

}  // namespace
