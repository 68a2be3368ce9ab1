#pragma once
// The base of the outgoing event channels: every event either goes out at once or waits, in arrival order,
// until the channel is ready (and, unless consent is ignored, until the user allowed analytics); a single
// routine then sends the waiting events one per frame.
//
// A channel declares its authored record `Settings`, with at least `bool _isLog` and `bool isIgnoreConsent`
// (true: consent does not gate its events, and initialisation runs at start), as its field `settings`:
//   class FirebaseLogger : public GdprDependAnalyticsService<FirebaseLogger, std::vector<Parameter>> {...};
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Routine.h"
#include "services/GDPRConsent.h"
#include "util/SingletonMono.h"

// Named values in the order they were added, as both channels send them.
using StatsMap = std::vector<std::pair<std::string, std::string>>;

template <class T, class T_params>
class GdprDependAnalyticsService : public SingletonMono<T> {
public:
    struct EventType {
        std::string name;
        T_params parameters;
    };

    void LogEvent(T_params parameters) { LogEvent({}, std::move(parameters)); }
    void LogEvent(std::string_view name, T_params parameters) {
        if (IsLog()) Log(std::string("LogEvent: ").append(name));
        _LogEvent(EventType{std::string(name), std::move(parameters)});
    }

    virtual void onConsentAnalytics(bool isAnalytics) {
        Log(isAnalytics ? "onConsentAnalytics True" : "onConsentAnalytics False");
        _isConsentSet = true;
        _isConsentAnalytics = isAnalytics;
        if (!IsIgnoreConsent()) {
            Log("Initialization...");
            OnInitialization();
        }
    }

    Routine WaitConsent(std::function<void()> a) {
        Log("Start waiting consent...");
        while (!_isConsentSet) co_await NextFrame{};
        Log("Waiting consent set - OK!");
        if (a) a();
    }

    void Log(std::string_view msg) const {
        if (IsLog()) Debug::Log(std::string("Analytics [").append(_name).append("]: ").append(msg));
    }

    // How many events wait to be sent.
    size_t QueuedCount() const { return queue.size(); }

    void Start() override {
        if (IsIgnoreConsent()) {
            Log("Initialization...");
            OnInitialization();
            return;
        }
        if (GDPRConsent* consent = GDPRConsent::instance()) {
            _consentListener = consent->OnAnalyticsConsent +=
                [this](bool allowed) { onConsentAnalytics(allowed); };
        } else {
            Debug::LogError("Analytics [" + _name + "]: no consent manager to wait for; events stay queued");
        }
    }

    void OnApplicationQuit() override { isQuit = true; }

    // Takes the place of the singleton base's handler: the consent manager may already be gone at quit.
    void OnDestroy() override {
        if (isQuit || _consentListener == 0) return;
        if (GDPRConsent* consent = GDPRConsent::instance()) consent->OnAnalyticsConsent -= _consentListener;
    }

protected:
    // The channel's own switches, in its authored settings record (T::Settings).
    bool IsLog() const { return static_cast<const T&>(*this).settings._isLog; }
    bool IsIgnoreConsent() const { return static_cast<const T&>(*this).settings.isIgnoreConsent; }

    // Requests what readiness depends on. At start when consent is ignored, else on every consent answer.
    virtual void OnInitialization() = 0;
    // True when the service can send now.
    virtual bool CheckConditions() = 0;
    virtual void SendEvent(const std::string& name, const T_params& parameters) = 0;

    bool _isConsentAllowed() const { return IsIgnoreConsent() || (_isConsentSet && _isConsentAnalytics); }

    std::string _name;
    bool _isConsentSet = false;
    bool _isConsentAnalytics = false;
    bool isQuit = false;
    bool _isQueueChecking = false;
    std::deque<EventType> queue;

private:
    void _LogEvent(EventType event) {
        if (_isConsentAllowed() && CheckConditions()) {
            if (IsLog()) Log("Send event: " + event.name);
            SendEvent(event.name, event.parameters);
            return;
        }
        Log("No consent or conditions not met! Add to queue.");
        queue.push_back(std::move(event));
        if (!_isQueueChecking) {
            Log("Waiting to send queue not started. Start waiting...");
            this->StartRoutine(_SendingQueue());
        }
    }

    Routine _SendingQueue() {
        Log("Start waiting for send queue!");
        _isQueueChecking = true;
        Log("Wait consent..");
        if (!IsIgnoreConsent()) {
            co_await WaitRoutine{this->StartRoutine(WaitConsent({}))};
            while (!_isConsentAllowed()) co_await NextFrame{};
        }
        Log("Wait conditions...");
        while (!CheckConditions()) co_await NextFrame{};
        Log("Waiting consent and conditions OK!");
        Log("Sending events...");
        while (!queue.empty()) {
            EventType event = std::move(queue.front());
            queue.pop_front();
            SendEvent(event.name, event.parameters);
            co_await NextFrame{};
        }
        _isQueueChecking = false;
        Log("Events queue sended OK!");
    }

    ListenerId _consentListener = 0;
};
