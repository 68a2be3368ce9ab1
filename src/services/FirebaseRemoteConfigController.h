#pragma once
// Typed values the publisher can change on a server without a release. Components register defaults
// (the first registration of a key wins); once the service is available the controller fetches the
// server's values, activates them and raises onUpdated on the main thread. Reads never block: before a
// successful fetch they give the registered default, and for a key nobody registered the caller's own.
//
//   auto* remote = FirebaseRemoteConfigController::instance();
//   remote->AddDefault("inter_delay", "30");
//   float delay = remote->GetValue<float>("inter_delay", 30.0f);
//   remote->onUpdated += [] { ... };
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/ui/EventList.h"
#include "util/SingletonMono.h"

struct FirebaseRemoteDefaultData {
    std::string key;
    std::string value;
};

// Runs `action` after the first successful fetch when the value of `key` is exactly `valueCheck`.
struct OnInitAction {
    std::string key;
    std::string valueCheck;
    EventList<> action;
};

class FirebaseRemoteConfigController : public SingletonMono<FirebaseRemoteConfigController> {
public:
    static constexpr std::string_view KEY_REWARDED_COUNT = "rewarded_count_1";
    static constexpr std::string_view KEY_SESSION_LEGTH_TO_INVOKE_BONUS = "sessionLenghtToInvokeBonusMessage";
    static constexpr std::string_view KEY_IS_PART_OF_BONUS_EXPERIMENT = "isPartOfBonusExperiment";

    // Authored with the scene.
    struct Settings {
        std::vector<FirebaseRemoteDefaultData> defaultData;  // registered first, in order
        std::vector<OnInitAction> onUpdatedAct;
        bool _isLog = false;
    };

    FirebaseRemoteConfigController() = default;
    // A copy (from a template) keeps the authored settings and starts afresh otherwise.
    FirebaseRemoteConfigController(const FirebaseRemoteConfigController& other)
        : SingletonMono(other), settings(other.settings) {}

    Settings settings;
    Event<> onUpdated;  // once, on the main thread, after the first successful fetch

    bool isUpdated() const { return _isUpdated.load(); }

    // Registers a default; a key registered before keeps its first value.
    void AddDefault(std::string_view key, std::string_view value);

    // The value of `key` as T (text, 64-bit or 32-bit integer, double, float or bool), or defValue when
    // the service does not know the key. 32-bit integers and floats are parsed from the text (a decimal
    // comma reads as a point) and read 0 when they do not parse.
    template <class T>
    T GetValue(std::string_view key, T defValue);
    std::string GetValue(std::string_view key, const char* defValue) {
        return GetValue<std::string>(key, defValue);
    }

    // Runs `a` now when a fetch has succeeded, else on the main thread after the first successful fetch.
    void ExecuteWhenInited(std::function<void()> a);
    // Asks the service for the server's values; the answer arrives on the service's worker thread.
    void FetchDataAsync();
    void DisplayData();

    // "### [FirebaseRemote]: " + msg, when _isLog is set.
    void Log(std::string_view msg) const;

protected:
    void Start() override;

private:
    void InitializeFirebase();
    void FetchComplete(TaskState state);
    Routine WaitInit();
    void CallOnFetched();
    // The service's active value, or nothing when it does not know the key.
    std::optional<ConfigValue> KnownValue(std::string_view key);
    // Hands the whole table to the service; the caller holds _defaultsMutex.
    void HandOverDefaults();

    std::mutex _defaultsMutex;  // registrations on the main thread meet the initialisation on the worker
    RemoteDefaults defaults;
    std::atomic<bool> _isUpdated{false};
    std::optional<std::queue<std::function<void()>>> _waitInitTasks;
};

// The texts of 32-bit reads: a decimal integer, or a float with "," read as ".". 0 when they do not parse.
std::int32_t ParseRemoteInt(std::string_view text);
float ParseRemoteFloat(std::string_view text);

template <class T>
T FirebaseRemoteConfigController::GetValue(std::string_view key, T defValue) {
    if (settings._isLog) Log("### getvalue " + std::string(key));
    std::optional<ConfigValue> value = KnownValue(key);
    if (!value) return defValue;
    if constexpr (std::is_same_v<T, std::string>) {
        return value->StringValue();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return value->LongValue();
    } else if constexpr (std::is_same_v<T, double>) {
        return value->DoubleValue();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value->BooleanValue();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return ParseRemoteInt(value->StringValue());
    } else {
        static_assert(std::is_same_v<T, float>, "GetValue reads text, int64, double, bool, int32 or float");
        return ParseRemoteFloat(value->StringValue());
    }
}
