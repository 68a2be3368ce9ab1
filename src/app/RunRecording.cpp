/*
 * Records a run of the game as lines of JSON and plays such a recording back, so that both can be
 * checked for ending in the same state. Prepare opens the file to write, or loads the one to
 * replay and overwrites the options with its header. Begin then writes the header or restores the
 * recorded store, and it must come before Clock, which gives the recorder away. While recording,
 * the clock writes a line per frame; in a replay, clock, pointer and controls read one shared
 * cursor that only the clock moves on. Capture takes the digest of the final state, and End
 * compares it with the recorded one.
 */
#include "app/RunRecording.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>
#include <nlohmann/json.hpp>

#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "platform/device/Device.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"
#include "platform/render/Screen.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/ValueText.h"
#include "progress/ProgressRecords.h"

using Json = nlohmann::json;

namespace {

constexpr double MAX_DELTA = 10;              // seconds; a longer frame is not a recording
// 2100-01-01T00:00:00Z. The start is turned into nanoseconds since 1970, which a 64-bit count holds up to
// 2262; anything later is no real recording's start.
constexpr std::int64_t MAX_UTC_MILLISECONDS = 4'102'444'800'000;

// The 64-bit FNV-1a hash. The state runs on from one Add to the next, so adding "ab" and then "c"
// gives the same result as adding "abc"; callers that need a boundary must add one themselves.
class Fnv1a {
public:
    void Add(std::string_view bytes) {
        for (char c : bytes) {
            // The cast matters where char is signed: a byte such as 0x80 would otherwise be
            // widened with its sign and flip the upper 56 bits as well, giving other digests than
            // a platform with unsigned char.
            _hash ^= static_cast<unsigned char>(c);
            _hash *= 0x100000001b3ull;
        }
    }
    std::string Hex() const {
        // Sixteen hex digits and the terminator. Leading zeros are kept, so digests have one
        // length and can be compared as texts.
        char text[17];
        std::snprintf(text, sizeof text, "%016" PRIx64, _hash);
        return text;
    }

private:
    std::uint64_t _hash = 0xcbf29ce484222325ull;
};

// Falls back to an untouched pointer when no engine is running or it has no PointerInput, so the
// recorder can ask on any frame.
PointerFrame CurrentPointer() {
    if (!Engine::HasCurrent()) return {};
    const PointerInput* input = Engine::Current().FindSystem<PointerInput>();
    return input != nullptr ? input->Frame() : PointerFrame{};
}

ControlFrame CurrentControls() {
    if (!Engine::HasCurrent()) return {};
    const ControlInput* input = Engine::Current().FindSystem<ControlInput>();
    return input != nullptr ? input->Frame() : ControlFrame{};
}

// The presses a frame line names in "keys", and what each one does.
struct KeyName {
    const char* name;
    void (*press)(ControlFrame&);
    bool (*pressed)(const ControlFrame&);
};
// Used in both directions: the recorder asks `pressed` for the names to write and ReadControls
// calls `press` for the names it reads. The two must stay a pair, so a frame changed by `press`
// has to satisfy `pressed` of the same entry. "up" and "down" share navigate.y, so if a line names
// both, the later one wins.
constexpr KeyName KEY_NAMES[] = {
    {"up", [](ControlFrame& f) { f.navigate.y = 1; }, [](const ControlFrame& f) { return f.navigate.y > 0; }},
    {"down", [](ControlFrame& f) { f.navigate.y = -1; },
     [](const ControlFrame& f) { return f.navigate.y < 0; }},
    {"left", [](ControlFrame& f) { f.navigate.x = -1; },
     [](const ControlFrame& f) { return f.navigate.x < 0; }},
    {"right", [](ControlFrame& f) { f.navigate.x = 1; },
     [](const ControlFrame& f) { return f.navigate.x > 0; }},
    {"tab", [](ControlFrame& f) { f.cycle = 1; }, [](const ControlFrame& f) { return f.cycle > 0; }},
    {"backtab", [](ControlFrame& f) { f.cycle = -1; }, [](const ControlFrame& f) { return f.cycle < 0; }},
    {"confirm", [](ControlFrame& f) { f.confirm = true; }, [](const ControlFrame& f) { return f.confirm; }},
    {"back", [](ControlFrame& f) { f.back = true; }, [](const ControlFrame& f) { return f.back; }},
    {"pause", [](ControlFrame& f) { f.pause = true; }, [](const ControlFrame& f) { return f.pause; }},
};

std::chrono::system_clock::time_point FromMilliseconds(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// The wall clock of a recorded or replayed run follows its frames, so that whatever reads the time of day
// (ad pacing) sees the same times in both.
void FollowFrames(std::int64_t startMs) {
    WallClock::FollowFrames(FromMilliseconds(startMs));
}

// Reads one line's JSON object; problems name the file and the line.
class LineReader {
public:
    LineReader(const std::string& file, int line, const Json& json)
        : LineReader(file + ": line " + std::to_string(line), json) {}

    // Reads the object in FIELD; its problems name the field as well as the line.
    LineReader Inner(const char* field) const { return LineReader(_where + ": \"" + field + "\"", At(field)); }

    std::runtime_error Fault(const std::string& problem) const {
        return std::runtime_error(_where + ": " + problem);
    }
    bool Has(const char* field) const { return _json->contains(field); }
    // The reference points into the JSON the reader was made from, which must outlive both.
    const Json& At(const char* field) const {
        auto it = _json->find(field);
        if (it == _json->end()) throw Fault("\"" + std::string(field) + "\" is missing");
        return *it;
    }
    double Number(const char* field, double min, double max) const {
        const Json& v = At(field);
        // Anything but a number becomes NaN, which fails both comparisons below. That is why the
        // range test is written as a negated "inside" rather than as "outside", which NaN would
        // slip through.
        double d = v.is_number() ? v.get<double>() : NAN;
        if (!(d >= min && d <= max))
            throw Fault("\"" + std::string(field) + "\" must be a number from " +
                        ValueText::FormatFloat(min) + " to " + ValueText::FormatFloat(max));
        return d;
    }
    std::int64_t Whole(const char* field, std::int64_t min, std::int64_t max) const {
        const Json& v = At(field);
        // is_number_integer also holds for unsigned values. One above INT64_MAX has to be caught
        // before get<std::int64_t>(), which would wrap it to a negative number and test the wrong
        // value against the range.
        if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX) ||
            v.get<std::int64_t>() < min || v.get<std::int64_t>() > max)
            throw Fault("\"" + std::string(field) + "\" must be a whole number from " + std::to_string(min) +
                        " to " + std::to_string(max));
        return v.get<std::int64_t>();
    }
    bool Bool(const char* field) const {
        const Json& v = At(field);
        if (!v.is_boolean()) throw Fault("\"" + std::string(field) + "\" must be true or false");
        return v.get<bool>();
    }
    std::string Text(const char* field) const {
        const Json& v = At(field);
        if (!v.is_string()) throw Fault("\"" + std::string(field) + "\" must be a text");
        return v.get<std::string>();
    }

private:
    // The object test comes first because the other methods look up fields, which only an object
    // has. Only the address of the JSON is kept, so a reader must not be used after the line it
    // was made for is gone.
    LineReader(std::string where, const Json& json) : _where(std::move(where)) {
        if (!json.is_object()) throw Fault("must be a JSON object");
        _json = &json;
    }

    std::string _where;
    const Json* _json = nullptr;
};

PrefEntry ReadStoreEntry(const LineReader& header, const Json& entry) {
    // The contains tests must precede the [] lookups: on a const Json, [] with a missing key is
    // undefined behaviour rather than an error.
    if (!entry.is_object() || !entry.contains("key") || !entry.contains("kind") || !entry.contains("value") ||
        !entry["key"].is_string() || !entry["kind"].is_string() || !entry["value"].is_string())
        throw header.Fault("\"store\" entries must be {\"key\", \"kind\", \"value\"} texts");
    PrefEntry e{entry["key"], entry["kind"], entry["value"]};
    std::optional<PrefKind> kind = ParsePrefKind(e.kind);
    // Begin dereferences the parsed int or float without testing it again, so a value that does
    // not parse has to be turned away here.
    bool valid = kind == PrefKind::Text || (kind == PrefKind::Int && ValueText::ParseInt(e.value)) ||
                 (kind == PrefKind::Float && ValueText::ParseFloat(e.value));
    if (!valid) throw header.Fault("\"store\" entry \"" + e.key + "\" is not a valid " + e.kind);
    return e;
}

RecordingHeader ReadHeader(const LineReader& r) {
    RecordingHeader h;
    // Checked before the other fields, so that a file in another format is reported as such and
    // not as one with some field missing or out of range.
    h.version = static_cast<int>(r.Whole("version", 0, INT32_MAX));
    if (h.version != RecordingHeader::VERSION)
        throw r.Fault("format version " + std::to_string(h.version) + " cannot be read (this program reads " +
                      std::to_string(RecordingHeader::VERSION) + ")");
    const Json& seed = r.At("seed");
    // Not read with Whole, which stops at INT64_MAX: a seed may use all 64 bits.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<std::int64_t>() >= 0))
        throw r.Fault("\"seed\" must be a whole number of at least 0");
    h.seed = seed.get<std::uint64_t>();
    const LineReader screen = r.Inner("screen");
    h.width = static_cast<int>(screen.Whole("width", 1, 16384));
    h.height = static_cast<int>(screen.Whole("height", 1, 16384));
    h.dpi = static_cast<float>(screen.Number("dpi", 1, 10000));
    if (r.Has("content")) h.content = r.Text("content");
    if (r.Has("utc")) h.utcMilliseconds = r.Whole("utc", 0, MAX_UTC_MILLISECONDS);
    if (r.Has("offline")) h.offline = r.Bool("offline");
    if (r.Has("dev")) h.dev = r.Bool("dev");
    if (r.Has("consent")) {
        h.consent = r.Text("consent");
        if (!ParseConsentAnswers(*h.consent)) throw r.Fault("\"consent\" must be ads=BOOL,analytics=BOOL");
    }
    if (r.Has("dialogAnswers")) {
        const Json& answers = r.At("dialogAnswers");
        if (!answers.is_array()) throw r.Fault("\"dialogAnswers\" must be a list of texts");
        // Created even for an empty list, which keeps "recorded with no answers" apart from a
        // header without the field.
        h.dialogAnswers.emplace();
        for (const Json& answer : answers) {
            if (!answer.is_string()) throw r.Fault("\"dialogAnswers\" must be a list of texts");
            h.dialogAnswers->push_back(answer.get<std::string>());
        }
    }
    if (r.Has("settings")) {
        const Json& settings = r.At("settings");
        if (!settings.is_array()) throw r.Fault("\"settings\" must be a list of NAME=VALUE texts");
        for (const Json& s : settings) {
            ParsedSetting parsed = ParseSetting(s.is_string() ? s.get<std::string>() : "");
            if (!parsed.error.empty()) throw r.Fault("\"settings\": " + parsed.error);
            // A recording shows a secret as set, never its value; the replay, offline, does without it.
            if (IsSecretSetting(parsed.setting.name) && parsed.setting.value == HIDDEN_VALUE) continue;
            h.settings.push_back(std::move(parsed.setting));
        }
    }
    if (r.Has("store")) {
        const Json& store = r.At("store");
        if (!store.is_array()) throw r.Fault("\"store\" must be a list");
        for (const Json& entry : store) h.store.push_back(ReadStoreEntry(r, entry));
    }
    return h;
}

// A frame line; the pointer keeps what the line leaves out. Without "down" or "up" a press and a release
// are read from "held" changing.
RecordedFrame ReadFrame(const LineReader& r, const PointerFrame& before) {
    RecordedFrame f;
    f.delta = r.Number("dt", 0, MAX_DELTA);
    // Position and held carry over, but the press and release flags start out false, since they
    // belong to a single frame.
    f.pointer = {before.position, before.held, false, false};
    if (r.Has("x") != r.Has("y")) throw r.Fault("\"x\" and \"y\" come together");
    if (r.Has("x")) {
        f.pointer.position = {static_cast<float>(r.Number("x", -1e6, 1e6)),
                              static_cast<float>(r.Number("y", -1e6, 1e6))};
    }
    if (r.Has("held")) f.pointer.held = r.Bool("held");
    // With held going from false to true and no "down" on the line, wentDown becomes true and
    // wentUp false. A tap that starts and ends within one frame leaves held unchanged, so it can
    // only be told by explicit "down" and "up". The recorder's NextDelta tests against this same
    // rule; change both together.
    f.pointer.wentDown = r.Has("down") ? r.Bool("down") : f.pointer.held && !before.held;
    f.pointer.wentUp = r.Has("up") ? r.Bool("up") : !f.pointer.held && before.held;
    return f;
}

// The keys' part of a frame line: the steering kept from the frame before unless "steer" says, and the
// presses named in "keys".
ControlFrame ReadControls(const LineReader& r, const ControlFrame& before) {
    // Only steer is taken from the frame before. Navigation, cycling and the buttons start out
    // unset, so a key counts for the line that names it and no longer.
    ControlFrame f;
    f.steer = before.steer;
    if (r.Has("steer")) {
        const Json& steer = r.At("steer");
        if (!steer.is_array() || steer.size() != 2 || !steer[0].is_number() || !steer[1].is_number())
            throw r.Fault("\"steer\" must be [x, y], two numbers");
        f.steer = {steer[0].get<float>(), steer[1].get<float>()};
        // The small excess over 1 admits a full-length direction whose components were rounded,
        // such as a diagonal that comes out as 1.00000006.
        if (!(f.steer.Magnitude() <= 1.0001f)) throw r.Fault("\"steer\" must be no longer than 1");
    }
    if (!r.Has("keys")) return f;
    const Json& keys = r.At("keys");
    if (!keys.is_array()) throw r.Fault("\"keys\" must be a list of key names");
    for (const Json& key : keys) {
        const auto* known = std::find_if(std::begin(KEY_NAMES), std::end(KEY_NAMES), [&](const KeyName& k) {
            return key.is_string() && key.get<std::string>() == k.name;
        });
        if (known == std::end(KEY_NAMES)) {
            std::string names;
            for (const KeyName& k : KEY_NAMES) names += std::string(names.empty() ? "" : ", ") + k.name;
            throw r.Fault("\"keys\" names " + (key.is_string() ? key.get<std::string>() : key.dump()) +
                          "; the keys are " + names);
        }
        known->press(f);
    }
    return f;
}

}  // namespace

// Problems are returned in `error`, with whatever was read up to then left in `recording`, so
// callers must look at `error` first. The first line that is not blank is the header, frames
// follow, and a digest line, if there is one, ends the file.
LoadedRecording LoadRecording(const std::filesystem::path& file) {
    LoadedRecording loaded;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        loaded.error = file.string() + ": cannot be read";
        return loaded;
    }
    Recording& r = loaded.recording;
    std::string text;
    int line = 0;
    bool headerRead = false;
    // Only runtime_error, the type Fault makes, is caught below. The JSON library's own exceptions
    // do not derive from it, which is why the readers check a value's type before getting it.
    try {
        PointerFrame pointer;
        ControlFrame controls;
        while (std::getline(in, text)) {
            ++line;
            if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
            // Stands after the blank-line test, so empty lines may still follow the digest.
            if (r.digest)
                throw LineReader(file.string(), line, Json::object()).Fault("follows the digest line");
            Json json = Json::parse(text, nullptr, false);
            if (json.is_discarded())
                throw LineReader(file.string(), line, Json::object()).Fault("is not valid JSON");
            LineReader reader(file.string(), line, json);
            if (!headerRead) {
                r.header = ReadHeader(reader);
                headerRead = true;
                continue;
            }
            if (reader.Has("digest")) {
                r.digest = reader.Text("digest");
                continue;
            }
            RecordedFrame frame = ReadFrame(reader, pointer);
            frame.controls = ReadControls(reader, controls);
            const std::int64_t repeat =
                reader.Has("repeat") ? reader.Whole("repeat", 1, Recording::MAX_FRAMES) : 1;
            // The limit applies to frames played, not lines: lines with repeats of 3 and 1 count
            // as 4. The total is tested before the line is stored, so frameCount stays within
            // MAX_FRAMES.
            if (r.frameCount + repeat > Recording::MAX_FRAMES)
                throw reader.Fault("makes the recording longer than " +
                                   std::to_string(Recording::MAX_FRAMES) + " frames");
            r.lines.push_back({frame, repeat});
            r.frameCount += repeat;
            // The next line is read against this one, just as the recorder leaves out what has not
            // changed since its previous frame. Both begin from default frames, so the first line
            // needs no special case.
            pointer = frame.pointer;
            controls = frame.controls;
        }
    } catch (const std::runtime_error& e) {
        loaded.error = e.what();
        return loaded;
    }
    if (!headerRead)
        loaded.error = file.string() + ": has no header line";
    else if (r.lines.empty())
        loaded.error = file.string() + ": has no frames";
    return loaded;
}

// A line with a repeat of 3 that presses the pointer gives wentDown on its first frame only; the
// other two keep position, held, steering and delta, but no press, release or key. Without this a
// single press would count three times.
RecordedFrame FrameCursor::Frame() const {
    if (_lines == nullptr || _lines->empty()) return {};
    const RecordedLine& line = (*_lines)[_line];
    if (_played == 0) return line.frame;
    RecordedFrame held = line.frame;
    held.pointer.wentDown = held.pointer.wentUp = false;
    held.controls = ControlFrame{};
    held.controls.steer = line.frame.controls.steer;
    return held;
}

// With a repeat of 3, _played goes 0, 1, 2 before the next line is taken. On the last frame the
// cursor stays where it is, so Frame remains valid after the end.
void FrameCursor::Next() {
    if (_lines == nullptr || _lines->empty()) return;
    if (_played + 1 < (*_lines)[_line].repeat)
        ++_played;
    else if (_line + 1 < _lines->size()) {
        ++_line;
        _played = 0;
    }
}

std::string ContentDigest(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    // Directory iteration has no defined order, so without sorting the same files could give
    // different digests.
    std::sort(files.begin(), files.end());
    Fnv1a hash;
    for (const std::filesystem::path& file : files) {
        // The path relative to the folder, with forward slashes, makes the digest independent of
        // where the content lies.
        hash.Add(std::filesystem::relative(file, folder).generic_string());
        // Separates the name from the bytes: file "a" holding "bc" would otherwise hash like file
        // "ab" holding "c". The length is given because a view made from the literal alone would
        // stop at the zero and be empty.
        hash.Add(std::string_view("\0", 1));
        std::ifstream in(file, std::ios::binary);
        char buffer[1 << 14];
        // The last, partial block makes read fail but still reports its size in gcount. A file of
        // 20000 bytes gives 16384, then 3616, and the next attempt gives 0 and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            hash.Add({buffer, static_cast<size_t>(in.gcount())});
    }
    return hash.Hex();
}

// StateDigest hashes this very text, so changing its wording, number format or order changes the
// digests and makes existing recordings report a different end state. The level and hole parts are
// left out when no such object exists.
std::string StateSummary(const KeyValueStore& store) {
    std::string text;
    if (const GameController* game = GameController::instance.Get()) {
        text += "level " + std::to_string(game->currentLevel) + ", " +
                std::string(ToString(game->levelState)) + ", " + std::to_string(game->currentItemsAbsorbed) +
                " absorbed, stages of " + std::to_string(game->firstStageItemsAmount) + " and " +
                std::to_string(game->secondStageItemsAmount);
    }
    if (const HoleBehabiour* hole = HoleBehabiour::instance.Get()) {
        const Vector3 at = hole->transform().Position();
        text += ", hole at (" + ValueText::FormatFloat(at.x) + ", " + ValueText::FormatFloat(at.y) + ", " +
                ValueText::FormatFloat(at.z) + ")";
    }
    text += "; stored:";
    // The advertising identifier is made at random where none is stored yet: it is no part of the state.
    // The progress features' values only follow the play (its times and stars), so the digest of a run
    // is the same with or without them.
    for (const PrefEntry& entry : store.List())
        if (entry.key != Device::ADVERTISING_ID_KEY && !entry.key.starts_with(ProgressRecords::PREFIX))
            text += " " + entry.key + "=" + entry.kind + ":" + entry.value + ";";
    return text;
}

std::string StateDigest(const KeyValueStore& store) {
    Fnv1a hash;
    hash.Add(StateSummary(store));
    return hash.Hex();
}

// Writes the header at the start, then a line per frame, each as its frame's time step is taken.
class RunRecording::Recorder final : public FrameClock {
public:
    explicit Recorder(std::ofstream out) : _out(std::move(out)) {}

    // Must be called before the first NextDelta, which uses the inner clock without a test; Clock
    // does so before handing the recorder over.
    void SetInner(std::unique_ptr<FrameClock> inner) { _inner = std::move(inner); }
    // Written in the order given, the header's version first.
    void WriteLine(const nlohmann::ordered_json& line) { _out << line.dump() << '\n'; }
    bool Good() const { return _out.good(); }

    double NextDelta() override {
        const double delta = _inner->NextDelta();
        // The platform events come first in a frame: the pointer already holds this frame's state.
        const PointerFrame now = CurrentPointer();
        nlohmann::ordered_json line = {{"dt", delta}};
        // The position is written as a pair, since ReadFrame refuses one coordinate without the
        // other.
        if (now.position != _last.position) {
            line["x"] = now.position.x;
            line["y"] = now.position.y;
        }
        if (now.held != _last.held) line["held"] = now.held;
        // Written only where ReadFrame would conclude otherwise. For a tap within one frame, held
        // is false before and after, so the rule gives false while wentDown is true, and "down":
        // true goes on the line.
        if (now.wentDown != (now.held && !_last.held)) line["down"] = now.wentDown;
        if (now.wentUp != (!now.held && _last.held)) line["up"] = now.wentUp;
        const ControlFrame controls = CurrentControls();
        if (controls.steer != _lastSteer) line["steer"] = {controls.steer.x, controls.steer.y};
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        // Keys are listed on each frame they are pressed, not only on a change, because
        // ReadControls carries none over.
        for (const KeyName& key : KEY_NAMES)
            if (key.pressed(controls)) keys.push_back(key.name);
        if (!keys.empty()) line["keys"] = std::move(keys);
        WriteLine(line);
        _last = now;
        _lastSteer = controls.steer;
        return delta;
    }

private:
    std::ofstream _out;
    std::unique_ptr<FrameClock> _inner;
    PointerFrame _last;
    Vector2 _lastSteer;
};

class RunRecording::ReplayClock final : public FrameClock {
public:
    explicit ReplayClock(RunRecording& owner) : _owner(owner) {}
    double NextDelta() override {
        // The delta is read before the cursor moves; the other way round, each frame would get the
        // time step of the one after it.
        const double delta = _owner._replayed.Frame().delta;
        _owner._replayed.Next();
        return delta;
    }

private:
    RunRecording& _owner;
};

// Polled before the frame's time step is taken, so it reads the frame the clock is about to give.
class RunRecording::ReplayPointer final : public PointerSource {
public:
    explicit ReplayPointer(const RunRecording& owner) : _owner(owner) {}
    PointerFrame Poll() override { return _owner._replayed.Frame().pointer; }

private:
    const RunRecording& _owner;
};

// Reads the same cursor as ReplayPointer and likewise leaves it in place, so both polls see one
// frame however they are ordered between themselves.
class RunRecording::ReplayControls final : public ControlSource {
public:
    explicit ReplayControls(const RunRecording& owner) : _owner(owner) {}
    ControlFrame Poll() override { return _owner._replayed.Frame().controls; }

private:
    const RunRecording& _owner;
};

// Defined here, where Recorder is a complete type, because the unique_ptr that holds it needs that
// to destroy it.
RunRecording::RunRecording() = default;

RunRecording::~RunRecording() {
    if (_recorder || _replay) WallClock::Reset();
    // Set only once Prepare has made a temporary folder, so no other data folder is ever removed.
    // Errors are ignored because a destructor must not throw.
    if (!_replayDataDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_replayDataDir, ignored);
    }
}

// Returns an empty text on success and the problem otherwise. It changes the options, so it has to
// run before they are put to use. With both a recording and a replay asked for, recording wins.
std::string RunRecording::Prepare(Options& options) {
    if (options.record) {
        // An existing file is emptied at this point, before the run has begun.
        std::ofstream out(*options.record, std::ios::binary | std::ios::trunc);
        if (!out) return "--record: cannot write " + options.record->string();
        _recorder = std::make_unique<Recorder>(std::move(out));
        return {};
    }
    if (!options.replay) return {};
    LoadedRecording loaded = LoadRecording(*options.replay);
    if (!loaded.error.empty()) return loaded.error;
    _replay = std::move(loaded.recording);
    // The cursor refers to the lines inside _replay, so it is made only after the recording has
    // been moved to its final place.
    _replayed = FrameCursor(*_replay);
    const RecordingHeader& h = _replay->header;
    std::string folder = (std::filesystem::temp_directory_path() / "sinkhole-replay-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so `folder` holds the real
    // name afterwards.
    if (mkdtemp(folder.data()) == nullptr) return "cannot make a folder for the replay's store in " + folder;
    _replayDataDir = folder;
    // A store of its own keeps the recorded values, which Begin writes, out of the player's data.
    options.dataDir = _replayDataDir;
    // Played headless, on the recorded screen. The network is as the recorded run had it: the ad network
    // shows its bundled ads only where a network is reachable.
    options.headless = true;
    options.realtime = false;
    options.offline = h.offline;
    options.dev = h.dev;
    options.consent = h.consent ? ParseConsentAnswers(*h.consent) : std::nullopt;
    options.dialogAnswers = h.dialogAnswers;
    options.seed = h.seed;
    options.width = h.width;
    options.height = h.height;
    options.dpi = h.dpi;
    options.settings = h.settings;
    // Counts repeats, so the run lasts exactly as many frames as the cursor has to give; a limit
    // in seconds is cleared below.
    options.frames = _replay->frameCount;
    options.seconds.reset();
    return {};
}

void RunRecording::Begin(const Options& options, const std::filesystem::path& content, KeyValueStore& store) {
    if (_replay) {
        const RecordingHeader& h = _replay->header;
        // A difference only warns, and the replay goes on. A header without a content digest is
        // not compared.
        if (!h.content.empty() && h.content != ContentDigest(content))
            Debug::LogWarning("The replay was recorded with other content than " + content.string() +
                              ": it may end in another state");
        for (const PrefEntry& e : h.store) {
            if (e.kind == "int") store.SetInt(e.key, *ValueText::ParseInt(e.value));
            if (e.kind == "float") store.SetFloat(e.key, *ValueText::ParseFloat(e.value));
            if (e.kind == "text") store.SetString(e.key, e.value);
        }
        // The settings were read from the store before it held the recorded values.
        GameSettings::Init();
        FollowFrames(h.utcMilliseconds);
        return;
    }
    if (!_recorder) return;
    // The one reading goes both into the header and to FollowFrames, so the recorded run and its
    // replay count from the same millisecond.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::Now().time_since_epoch()).count();
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (const SettingValue& s : options.settings) settings.push_back(ShownSetting(s));
    nlohmann::ordered_json stored = nlohmann::ordered_json::array();
    // The store as it is before the first frame; Begin puts these entries back in a replay.
    for (const PrefEntry& e : store.List())
        stored.push_back({{"key", e.key}, {"kind", e.kind}, {"value", e.value}});
    nlohmann::ordered_json header(
        {{"version", RecordingHeader::VERSION},
         // The seed the run drew with, given or chosen, so that its replay starts from the same one.
         {"seed", options.seed.value_or(Random::DEFAULT_SEED)},
         {"screen", {{"width", Screen::Width()}, {"height", Screen::Height()}, {"dpi", Screen::Dpi()}}},
         {"content", ContentDigest(content)},
         {"utc", now},
         {"offline", options.offline},
         {"dev", options.dev},
         {"settings", settings},
         {"store", stored}});
    if (options.consent) header["consent"] = ToString(*options.consent);
    if (options.dialogAnswers) header["dialogAnswers"] = *options.dialogAnswers;
    _recorder->WriteLine(header);
    FollowFrames(now);
}

// A replay drops the given clock, a recording wraps it, and any other run gets it back unchanged.
std::unique_ptr<FrameClock> RunRecording::Clock(std::unique_ptr<FrameClock> clock) {
    if (_replay) return std::make_unique<ReplayClock>(*this);
    if (!_recorder) return clock;
    _recorder->SetInner(std::move(clock));
    // Ownership goes to the caller with the next line, which leaves _recorder null. Capture still
    // writes through this plain pointer, so the returned clock must be alive when Capture is
    // called.
    _recording = _recorder.get();
    return std::move(_recorder);
}

// True when the replay has taken over the input; false leaves the sources untouched. The sources
// refer to this object, so it must outlive their use.
bool RunRecording::ConnectPointer() {
    if (!_replay) return false;
    Input::SetSource(std::make_unique<ReplayPointer>(*this));
    Input::SetControlSource(std::make_unique<ReplayControls>(*this));
    return true;
}

// Does nothing in an ordinary run, and End recognises such a run by the empty digest. No frame may
// be taken afterwards while recording, since LoadRecording rejects lines after the digest.
void RunRecording::Capture(const KeyValueStore& store) {
    if (!_replay && _recording == nullptr) return;
    _summary = StateSummary(store);
    _digest = StateDigest(store);
    if (_recording == nullptr) return;
    _recording->WriteLine({{"digest", _digest}});
    if (!_recording->Good()) Debug::LogError("The recording could not be written in full");
}

int RunRecording::End(int exitCode) const {
    if (_digest.empty()) return exitCode;
    Debug::Log("state: " + _summary);
    Debug::Log("state digest: " + _digest);
    // A recording that has no digest line is replayed without a comparison. A mismatch returns 1
    // whatever exit code the run itself had.
    if (_replay && _replay->digest && *_replay->digest != _digest) {
        Debug::LogError("The replay ended in another state than its recording, whose digest is " +
                        *_replay->digest);
        return 1;
    }
    return exitCode;
}
