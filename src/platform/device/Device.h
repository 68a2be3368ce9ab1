#pragma once
// What the game asks the device: its app identifier, whether the network is reachable, the advertising
// identifier, and the switches of the engine's own analytics.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct ifaddrs;

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
std::string_view ToString(NetworkReachability reachability);

class Device {
public:
    // The store key of the advertising identifier; deleting it (sinkhole prefs delete) resets the identifier.
    static constexpr std::string_view ADVERTISING_ID_KEY = "device_advertising_id";

    // The app's package-style identifier, from the operator setting app.identifier.
    static const std::string& AppIdentifier();

    // Where the app keeps its data (the store, the analytics outbox): --data-dir, else the default.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);

    // Reachable via the local network when an interface other than loopback is up with an address (looked
    // up at most every two seconds); never while offline.
    static NetworkReachability InternetReachability();
    // --offline: the network counts as unreachable for the run, and HTTP requests fail at once.
    static void SetOffline(bool offline);
    static bool IsOffline();

    // (identifier, tracking enabled, error text). The identifier is a random UUID made once per install and
    // kept in the store; empty, with an error, when there is no store.
    using AdvertisingIdentifierCallback =
        std::function<void(const std::string& identifier, bool trackingEnabled, const std::string& error)>;
    // Answers on another thread, as the platforms do; returns at once.
    static void RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback callback);
    // Waits for the answers still being given; the program calls it at exit, tests after a request.
    static void WaitForAnswers();
};

// Any non-loopback interface that is up and holds an IPv4 or IPv6 address.
bool HasLocalNetwork(const ifaddrs* interfaces);
// A random version 4 UUID in its usual text form, e.g. "1b4e28ba-2fa1-4d2b-9f0c-5a8a1c3e7d20".
std::string NewUuidV4();
bool IsUuidText(std::string_view text);

// The engine's built-in analytics: device statistics and collection. Both kept in the store (off until
// switched on) and read by whatever the engine collects itself.
class EngineAnalytics {
public:
    static constexpr std::string_view DEVICE_STATS_KEY = "engine_analytics_device_stats";
    static constexpr std::string_view ENABLED_KEY = "engine_analytics_enabled";

    static bool DeviceStatsEnabled();
    static void SetDeviceStatsEnabled(bool enabled);
    static bool Enabled();
    static void SetEnabled(bool enabled);
};
