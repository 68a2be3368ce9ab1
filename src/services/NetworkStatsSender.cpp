/*
 * Reports scores, amounts and custom statistics to a stats server, one web request per event. The
 * Submit methods build a query fragment and pass it to LogEvent, which sends it at once or queues
 * it until consent allows it and the advertising identifier has been answered. SendEvent then puts
 * the address, app identifier and advertising identifier in front of the fragment, and
 * RequestRoutine waits for the reply. The cooldown methods sit before this path and gather scores
 * in _scoreDelayed, while the score multiplier is applied as the fragment is built.
 */
#include "services/NetworkStatsSender.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"

namespace {

// A stats server answers a report in a few words; a larger answer is refused, and the log gets the start of
// it with nothing in it that could split or forge a log line.
constexpr std::uint64_t MAX_ANSWER_BYTES = 64 * 1024;
constexpr size_t MAX_LOGGED_CHARS = 200;

std::string_view BoolText(bool value) {
    return value ? "True" : "False";
}

void AppendParameter(std::string& query, std::string_view name, std::string_view value) {
    query.append("&").append(PercentEncode(name)).append("=").append(PercentEncode(value));
}

// A bool passed directly would land in this overload and be sent as 1 or 0, so flags go through
// BoolText first.
void AppendParameter(std::string& query, std::string_view name, int value) {
    AppendParameter(query, name, std::to_string(value));
}

}  // namespace

// Works byte by byte, keeping letters, digits and "-._~" and writing anything else as "%" and two
// hex digits. A space (0x20) becomes "%20", and a two-byte UTF-8 character becomes two such
// groups.
std::string PercentEncode(std::string_view text) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative and index outside HEX without
        // this cast.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    return out;
}

NetworkStatsSender::NetworkStatsSender() {
    _serverList[ServerType::newServer] = OperatorSettings::Current().statsBaseAddress;
}

void NetworkStatsSender::Awake() {
    _name = "kestrel-stats-sender";
    SingletonMono::Awake();
    // Starting one full cooldown in the past lets the first score go out without a wait, as soon
    // as game time is above zero.
    _timeLastSend = -settings._cooldown;
}

void NetworkStatsSender::OnInitialization() {
    // Whatever the platform says about tracking or errors, the answer makes the service ready.
    Device::RequestAdvertisingIdentifierAsync([state = _gaidState](const std::string& identifier,
                                                                   bool /*trackingEnabled*/,
                                                                   const std::string& /*error*/) {
        state->_gaid = identifier;
        // The identifier is written before this release store, and CheckConditions loads the flag
        // with acquire, so whoever sees true also sees the complete identifier.
        state->_isGaidSet.store(true, std::memory_order_release);
    });
}

bool NetworkStatsSender::CheckConditions() {
    return _gaidState->_isGaidSet.load(std::memory_order_acquire);
}

std::string NetworkStatsSender::AppIdentifier() const {
    return _isCustomIdentifier ? _identifierCustom : Device::AppIdentifier();
}

// An empty value returns to the device's own identifier. SendEvent reads the identifier when it
// sends, so events still in the queue go out under the new one.
void NetworkStatsSender::SetAppIdentifier(std::string_view value) {
    _identifierCustom = value;
    if (value.empty()) {
        _isCustomIdentifier = false;
        Log("Set default identifier: " + Device::AppIdentifier());
    } else {
        _isCustomIdentifier = true;
        Log("Set custom identifier: " + _identifierCustom);
    }
}

// The fragment already starts with "&", so it is appended unchanged: identifier "a.b", gaid "x1"
// and "&score=5" give "progress?game_id=a.b&gaid=x1&score=5". No separator is added before
// "progress", so a slash there has to come from the configured base.
void NetworkStatsSender::SendEvent(const std::string& /*name*/, const std::string& parameters) {
    // Only called once the flag is set, so the identifier is published.
    std::string address = _serverList[_server];
    address.append("progress?game_id=").append(PercentEncode(AppIdentifier()));
    address.append("&gaid=").append(PercentEncode(_gaidState->_gaid)).append(parameters);
    Debug::Log("RequestString = " + address);
    this->StartRoutine(RequestRoutine(std::move(address)));
}

// The HTTP callback fills the shared answer and this routine checks it once per frame. A failed
// request is logged and not queued again.
Routine NetworkStatsSender::RequestRoutine(std::string address) {
    Log("Send Request ");
    if (_serverList[_server].empty()) {
        Debug::Log("= Request Error: no stats server is set (stats.baseAddress is empty)");
        co_return;
    }
    // The answer outlives this routine if the component goes first.
    auto answer = std::make_shared<std::optional<HttpResponse>>();
    Log("Send Request SENDED");
    HttpRequest request;
    request.url = std::move(address);
    request.maxBodyBytes = MAX_ANSWER_BYTES;
    Http::Send(std::move(request), [answer](const HttpResponse& response) { *answer = response; });
    while (!answer->has_value()) co_await NextFrame{};
    const HttpResponse& response = **answer;
    if (!response.Succeeded())
        Debug::Log("= Request Error: " + response.ErrorText());
    else
        Log("= Request responce: " + response.body.substr(0, MAX_LOGGED_CHARS));
}

// Expiry is checked only here, when a score is submitted. After SetScoreMultiplier(2, 30), a score
// of 50 counts as 100 up to and including 30 seconds, and as 50 later, when the multiplier falls
// back to 1.
int NetworkStatsSender::GetScoreMultiplied(int score) {
    Log("SCORE " + std::to_string(score) + " MULT " + std::to_string(_scoreMultiplier));
    if (_isMultiplierSet &&
        WallClock::Now() > _multiplierStartsTime + std::chrono::seconds(_multiplierDuration)) {
        _scoreMultiplier = 1;
        _isMultiplierSet = false;
    }
    return score * _scoreMultiplier;
}

void NetworkStatsSender::SetScoreMultiplier(int multiplier, int seconds) {
    _scoreMultiplier = multiplier;
    _multiplierDuration = seconds;
    _multiplierStartsTime = WallClock::Now();
    _isMultiplierSet = true;
}

// Clearing the flag cancels a running time limit, so this multiplier holds until another call
// replaces it.
void NetworkStatsSender::SetScoreMultiplier(int multiplier) {
    _scoreMultiplier = multiplier;
    _isMultiplierSet = false;
}

void NetworkStatsSender::SubmitScore(int score, bool isNewRecord) {
    std::string query;
    AppendParameter(query, "score", GetScoreMultiplied(score));
    AppendParameter(query, "is_new_record", BoolText(isNewRecord));
    LogEvent(std::move(query));
}

void NetworkStatsSender::SubmitAmount(int amount, bool isNewRecord) {
    std::string query;
    AppendParameter(query, "amount", amount);
    AppendParameter(query, "is_new_record", BoolText(isNewRecord));
    LogEvent(std::move(query));
}

// The multiplier applies to the score alone; the amount is sent as given.
void NetworkStatsSender::SubmitScoreAmount(int score, int amount, bool isNewRecord) {
    std::string query;
    AppendParameter(query, "score", GetScoreMultiplied(score));
    AppendParameter(query, "amount", amount);
    AppendParameter(query, "is_new_record", BoolText(isNewRecord));
    LogEvent(std::move(query));
}

// Entries keep their order and a repeated name is sent repeatedly; is_new_record comes last, even
// when the list is empty.
void NetworkStatsSender::SubmitCustomStats(const StatsMap& stats, bool isNewRecord) {
    std::string query;
    for (const auto& [name, value] : stats) AppendParameter(query, name, value);
    AppendParameter(query, "is_new_record", BoolText(isNewRecord));
    LogEvent(std::move(query));
}

// Adds the score to the held total and sends that total once more than _cooldown has passed since
// the last send. With a cooldown of 10 and a send at 100, a 5 at 104 is held and a 7 at 111 sends
// 12. Held scores are unmultiplied, so the multiplier in force at sending covers the whole total.
void NetworkStatsSender::SubmitScoreCooldown(int score, bool isNewRecord) {
    _scoreDelayed += score;
    const float elapsed = Time::GameTime() - _timeLastSend;
    if (elapsed > settings._cooldown) {
        Log("SubmitScoreCooldown " + std::to_string(_scoreDelayed));
        _timeLastSend = Time::GameTime();
        SubmitScore(_scoreDelayed, isNewRecord);
        _scoreDelayed = 0;
    } else if (!settings._isIgnoreOnCooldown) {
        Log("Not submit - cooldown: " + std::to_string(elapsed) +
            " delayed: " + std::to_string(_scoreDelayed));
    } else {
        Log("Not submit - cooldown: " + std::to_string(elapsed));
        // With _isIgnoreOnCooldown set, scores arriving during the cooldown are dropped, not
        // carried into the next send.
        _scoreDelayed = 0;
    }
}

// Sends the held total without waiting. The cooldown restarts even when nothing is held, which
// delays the next SubmitScoreCooldown send.
void NetworkStatsSender::SubmitScoreCooldownForced(bool isNewRecord) {
    Log("Force SubmitScoreCooldown " + std::to_string(_scoreDelayed));
    _timeLastSend = Time::GameTime();
    if (_scoreDelayed > 0) {
        SubmitScore(_scoreDelayed, isNewRecord);
        _scoreDelayed = 0;
    }
}

// The amount travels only with a held score: when the total is zero or less, no event is made.
void NetworkStatsSender::SubmitScoreAmountCooldownForced(int amount, bool isNewRecord) {
    Log("Force SubmitScoreCooldown " + std::to_string(_scoreDelayed));
    _timeLastSend = Time::GameTime();
    if (_scoreDelayed > 0) {
        SubmitScoreAmount(_scoreDelayed, amount, isNewRecord);
        _scoreDelayed = 0;
    }
}
