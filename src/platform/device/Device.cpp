/*
 * Answers questions about the device from a few pieces of process-wide state, each with its own
 * guard: an atomic for the offline switch and mutexes for the data path, the reachability cache
 * and the answer threads. A reachability query tests the offline switch first, then a short-lived
 * cache, and only then walks the network interfaces. An identifier request starts a thread that
 * reads the stored UUID or makes one, and that thread stays listed until it is joined. The
 * analytics switches are plain integers in Prefs.
 */
#include "platform/device/Device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device/OperatorSettings.h"
#include "platform/storage/Prefs.h"

namespace {

constexpr auto REACHABILITY_REFRESH = std::chrono::seconds(2);

std::atomic<bool> g_offline{false};

std::mutex g_dataPathMutex;
std::filesystem::path g_dataPath;

struct ReachabilityCache {
    std::mutex mutex;
    std::chrono::steady_clock::time_point checked;
    // Tells "never looked up" apart from a cached "not reachable", so the first query does a
    // lookup whatever `checked` holds.
    bool known = false;
    bool reachable = false;
};
ReachabilityCache g_reachability;

bool LookUpLocalNetwork() {
    ifaddrs* interfaces = nullptr;
    // A failed query counts as no network. Otherwise the list belongs to this function, and is
    // freed once HasLocalNetwork has read it.
    if (getifaddrs(&interfaces) != 0) return false;
    bool found = HasLocalNetwork(interfaces);
    freeifaddrs(interfaces);
    return found;
}

// The threads giving advertising-identifier answers, joined by WaitForAnswers or at exit.
struct AnswerThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;
    std::mutex storeMutex;  // one answer at a time reads or makes the identifier

    ~AnswerThreads() { JoinAll(); }
    void JoinAll() {
        std::vector<std::thread> joining;
        {
            // The list is swapped out under the lock and joined outside it, so an answer's
            // callback may request another identifier without deadlocking. A thread added after
            // the swap waits for the next JoinAll.
            std::lock_guard lock(mutex);
            joining.swap(threads);
        }
        for (std::thread& t : joining) t.join();
    }
};
AnswerThreads g_answers;

void GiveAdvertisingIdentifier(KeyValueStore* store, const Device::AdvertisingIdentifierCallback& callback) {
    if (store == nullptr) {
        callback("", false, "no advertising identifier: the store is not available");
        return;
    }
    std::string identifier;
    {
        // Reading and replacing form one step: otherwise two first requests could each make a
        // UUID, and one caller would be given the one that was then overwritten. The callback runs
        // after the lock is released.
        std::lock_guard lock(g_answers.storeMutex);
        identifier = store->GetString(Device::ADVERTISING_ID_KEY);
        if (!IsUuidText(identifier)) {
            identifier = NewUuidV4();
            store->SetString(Device::ADVERTISING_ID_KEY, identifier);
        }
    }
    callback(identifier, true, "");
}

bool HexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string_view ToString(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

const std::string& Device::AppIdentifier() {
    return OperatorSettings::Current().appIdentifier;
}

std::filesystem::path Device::PersistentDataPath() {
    std::lock_guard lock(g_dataPathMutex);
    // An empty path means "not set", so setting an empty one brings the default back.
    return g_dataPath.empty() ? DefaultDataDir() : g_dataPath;
}

void Device::SetPersistentDataPath(std::filesystem::path path) {
    std::lock_guard lock(g_dataPathMutex);
    g_dataPath = std::move(path);
}

NetworkReachability Device::InternetReachability() {
    if (g_offline.load()) return NetworkReachability::NotReachable;
    std::lock_guard lock(g_reachability.mutex);
    auto now = std::chrono::steady_clock::now();
    // A lookup at 10.0 s still serves a call at 11.9 s; one at 12.0 s looks again. The lock is
    // held throughout, so simultaneous callers share one lookup.
    if (!g_reachability.known || now - g_reachability.checked >= REACHABILITY_REFRESH) {
        g_reachability.reachable = LookUpLocalNetwork();
        g_reachability.checked = now;
        g_reachability.known = true;
    }
    return g_reachability.reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                                    : NetworkReachability::NotReachable;
}

void Device::SetOffline(bool offline) {
    g_offline.store(offline);
}

bool Device::IsOffline() {
    return g_offline.load();
}

void Device::RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback callback) {
    // The thread keeps this raw pointer, so the store has to outlive the answer; WaitForAnswers is
    // the way to make sure.
    KeyValueStore* store = Prefs::Store();
    std::lock_guard lock(g_answers.mutex);
    g_answers.threads.emplace_back(
        [store, callback = std::move(callback)] { GiveAdvertisingIdentifier(store, callback); });
}

void Device::WaitForAnswers() {
    g_answers.JoinAll();
}

bool HasLocalNetwork(const ifaddrs* interfaces) {
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        // An interface can be listed without an address, so this test has to come before the
        // family is read.
        if (i->ifa_addr == nullptr) continue;
        if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6) return true;
    }
    return false;
}

std::string NewUuidV4() {
    std::uint8_t bytes[16] = {};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so each round asks for the
    // rest only.
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += static_cast<size_t>(n);
    }
    // The high four bits are replaced and the low four stay random: 0xb7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where
        // IsUuidText expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += HEX[bytes[i] >> 4];
        text += HEX[bytes[i] & 0x0f];
    }
    return text;
}

// Checks the shape only, not the version or variant digits. Upper-case hex fails, so a stored
// identifier written that way is replaced.
bool IsUuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !HexDigit(text[i])) return false;
    }
    return true;
}

bool EngineAnalytics::DeviceStatsEnabled() {
    return Prefs::GetInt(DEVICE_STATS_KEY, 0) == 1;
}

void EngineAnalytics::SetDeviceStatsEnabled(bool enabled) {
    Prefs::SetInt(DEVICE_STATS_KEY, enabled ? 1 : 0);
}

bool EngineAnalytics::Enabled() {
    return Prefs::GetInt(ENABLED_KEY, 0) == 1;
}

void EngineAnalytics::SetEnabled(bool enabled) {
    Prefs::SetInt(ENABLED_KEY, enabled ? 1 : 0);
}
