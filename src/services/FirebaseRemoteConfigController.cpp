/*
 * Collects default values, fetches the remote ones and announces them on the main thread.
 * InitializeFirebase runs from the initialiser's worker-thread event, adds the defaults and starts
 * the fetch; a successful fetch activates the values and sets _isUpdated. WaitInit polls that flag
 * once a frame, then runs the configured actions, onUpdated and the queued tasks in that order.
 * The defaults are shared between threads and guarded by _defaultsMutex.
 */
#include "services/FirebaseRemoteConfigController.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/engine/Debug.h"
#include "services/FirebaseInitializer.h"

namespace {

// "2026-12-24 11:40:05 UTC".
std::string DateTimeText(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

}  // namespace

std::int32_t ParseRemoteInt(std::string_view text) {
    return NumberOrZero<std::int32_t>(text);
}

float ParseRemoteFloat(std::string_view text) {
    // Accepts a decimal comma: "1,5" is read as 1.5. An infinite or NaN result becomes 0, so
    // callers get a finite number.
    std::string pointed(text);
    for (char& c : pointed)
        if (c == ',') c = '.';
    float value = NumberOrZero<float>(pointed);
    return std::isfinite(value) ? value : 0.0f;
}

void FirebaseRemoteConfigController::Log(std::string_view msg) const {
    if (settings._isLog) Debug::Log("### [FirebaseRemote]: " + std::string(msg));
}

void FirebaseRemoteConfigController::Start() {
    FirebaseInitializer* bootstrap = FirebaseInitializer::instance();
    if (bootstrap != nullptr)
        bootstrap->onFirebaseInitializedFirebaseThread += [this] { InitializeFirebase(); };
    StartRoutine(WaitInit());
}

// Both callers hold _defaultsMutex while the map is read here. It is handed over whole, so entries
// added while there was no client go along with the next call that finds one.
void FirebaseRemoteConfigController::HandOverDefaults() {
    if (AnalyticsClient* client = AnalyticsClient::Current()) client->SetDefaults(defaults);
}

void FirebaseRemoteConfigController::AddDefault(std::string_view key, std::string_view value) {
    std::lock_guard lock(_defaultsMutex);
    // The first value for a key wins: once the rate-us controller has added its "0" for the
    // percentage, a different one from settings.defaultData is ignored.
    if (defaults.contains(key)) return;
    defaults.emplace(std::string(key), std::string(value));
    HandOverDefaults();
}

void FirebaseRemoteConfigController::InitializeFirebase() {
    Log("InitializeFirebase");
    for (const FirebaseRemoteDefaultData& entry : settings.defaultData) {
        Log("Add Def " + entry.key + " " + entry.value);
        AddDefault(entry.key, entry.value);
    }
    {
        // AddDefault locks the same mutex, so the loop above must be done before this block takes
        // it. emplace leaves an existing key alone, so a rewarded count of "5" from the settings
        // is kept over the "2".
        std::lock_guard lock(_defaultsMutex);
        defaults.emplace(std::string(KEY_REWARDED_COUNT), std::string("2"));
        defaults.emplace(std::string(KEY_SESSION_LEGTH_TO_INVOKE_BONUS), std::string("10"));
        defaults.emplace(std::string(KEY_IS_PART_OF_BONUS_EXPERIMENT), false);
        HandOverDefaults();
    }
    Log("RemoteConfig configured and ready!");
    FetchDataAsync();
}

void FirebaseRemoteConfigController::FetchDataAsync() {
    Log("Fetching data...");
    AnalyticsClient* client = AnalyticsClient::Current();
    if (client == nullptr) return;
    // The server is always asked: a cache expiration of zero takes no cached result.
    client->FetchAsync(std::chrono::seconds(0), [this](TaskState state) { FetchComplete(state); });
}

void FirebaseRemoteConfigController::FetchComplete(TaskState state) {
    if (state == TaskState::Cancelled)
        Log("Fetch canceled.");
    else if (state == TaskState::Faulted)
        Log("Fetch encountered an error.");
    else
        Log("Fetch completed successfully!");
    AnalyticsClient* client = AnalyticsClient::Current();
    if (client == nullptr) return;
    const RemoteConfigInfo info = client->Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Success:
            // Activated before _isUpdated is set, so that WaitInit and its listeners read the new
            // values. The other outcomes leave the flag as it was.
            client->Activate();
            Debug::Log("Remote data loaded and ready (last fetch time " + DateTimeText(info.fetchTime) +
                       ").");
            Log("Data loaded!");
            _isUpdated = true;
            return;
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                Debug::Log("Fetch throttled until " + DateTimeText(info.throttledEndTime));
            else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                Debug::Log("Fetch failed for unknown reason");
            return;
        case LastFetchStatus::Pending:
            Debug::Log("Latest Fetch call still pending.");
            return;
    }
}

Routine FirebaseRemoteConfigController::WaitInit() {
    while (!_isUpdated.load()) co_await NextFrame{};
    CallOnFetched();
    onUpdated.Invoke();
    while (_waitInitTasks && !_waitInitTasks->empty()) {
        // Taken off the queue before it runs. A task that calls ExecuteWhenInited() has its own
        // action run at once, since the flag is already set, and does not lengthen the queue.
        std::function<void()> task = std::move(_waitInitTasks->front());
        _waitInitTasks->pop();
        if (task) task();
    }
}

void FirebaseRemoteConfigController::CallOnFetched() {
    Log("CallOnFetched");
    for (OnInitAction& act : settings.onUpdatedAct) {
        // An unknown key or a missing client gives no value and counts as a mismatch. Texts are
        // compared exactly, so "1" does not match "true".
        std::optional<ConfigValue> value = KnownValue(act.key);
        if (value && value->StringValue() == act.valueCheck) {
            Log("event " + act.key + " is triggered! Value OK!");
            act.action.Invoke();
        } else {
            Log("event " + act.key + " is NOT triggered! Value mismatch");
        }
    }
}

void FirebaseRemoteConfigController::ExecuteWhenInited(std::function<void()> a) {
    if (_isUpdated.load()) {
        if (a) a();
        return;
    }
    if (!_waitInitTasks) _waitInitTasks.emplace();
    _waitInitTasks->push(std::move(a));
}

void FirebaseRemoteConfigController::DisplayData() {
    Log("Current Data:");
    Log("rewarded_count_1 : " + std::to_string(GetValue<std::int64_t>(KEY_REWARDED_COUNT, 0)));
}

std::optional<ConfigValue> FirebaseRemoteConfigController::KnownValue(std::string_view key) {
    AnalyticsClient* client = AnalyticsClient::Current();
    // An empty optional marks an unknown key, so callers can tell it from a key whose text is
    // empty.
    if (client == nullptr || !client->HasKey(key)) return std::nullopt;
    return client->GetValue(key);
}
