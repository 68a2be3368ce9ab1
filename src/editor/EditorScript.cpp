/*
 * Reads and writes recorded editor input as JSON lines, where a line holds what changed since the
 * frame before. LoadEditorScript checks the header, then keeps one running EditorInput that each
 * later line alters, and appends a full copy of it per frame played. EditorScriptWriter does the
 * reverse: Open writes the header, Frame compares each input with the last one, and an unwritten
 * line waits until a different frame or the destructor flushes it. Both sides start from a default
 * EditorInput, so the differences add up to the same state.
 */
#include "editor/EditorScript.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace {

// Bounds the screen's sides and, in both directions, the pointer's coordinates. The error messages
// spell the number out, so they have to change along with it.
constexpr int MAX_SIDE = 16384;
constexpr long MAX_FRAMES = 1'000'000;  // a script's frames, repeats counted
constexpr const char* TOO_LONG = "the script is longer than 1,000,000 frames";

// Strips modifiers from the front in whatever order they come, so "Shift+Ctrl+Z" and
// "Ctrl+Shift+Z" give the same key. The size checks leave a bare "Ctrl+" as a name instead of
// emptying it, and "Ctrl++" becomes Ctrl with the key "+".
EditorKey ParseKey(std::string text) {
    EditorKey key;
    for (;;) {
        if (text.starts_with("Ctrl+") && text.size() > 5) {
            key.ctrl = true;
            text.erase(0, 5);
        } else if (text.starts_with("Shift+") && text.size() > 6) {
            key.shift = true;
            text.erase(0, 6);
        } else {
            break;
        }
    }
    key.name = std::move(text);
    return key;
}

}  // namespace

// Puts the modifiers in one fixed order, in the form ParseKey takes apart again.
std::string KeyText(const EditorKey& key) {
    return std::string(key.ctrl ? "Ctrl+" : "") + (key.shift ? "Shift+" : "") + key.name;
}

LoadedEditorScript LoadEditorScript(const std::filesystem::path& file) {
    LoadedEditorScript loaded;
    std::ifstream in(file);
    if (!in) {
        loaded.error = "cannot read " + file.string();
        return loaded;
    }
    // Lives outside the loop because pointer, held and shift carry over from line to line; a field
    // that a line leaves out keeps its value.
    EditorInput current;
    long frames = 0;
    int number = 0;
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = file.string() + ", line " + std::to_string(number) + ": ";
        // Returns a copy of the result with the error set. Frames read before the bad line are
        // still in it, so a caller has to look at the error before using the script.
        auto fail = [&](std::string problem) {
            loaded.error = where + problem;
            return loaded;
        };
        // With exceptions turned off, a syntax error yields a discarded value, which is not an
        // object and so fails the next check.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) return fail("not a JSON object");
        if (header) {
            header = false;
            // Compared as JSON, so that no value of another type or size can throw or overflow.
            if (!j.contains("version") || j["version"] != 1 || !j.contains("editor") || j["editor"] != true)
                return fail("the header must say \"version\": 1 and \"editor\": true");
            const auto screen = j.find("screen");
            if (screen != j.end()) {
                if (!screen->is_object()) return fail("\"screen\" must be an object");
                for (auto [field, side] : {std::pair{"width", &loaded.script.width}, {"height", &loaded.script.height}}) {
                    auto it = screen->find(field);
                    if (it == screen->end()) continue;
                    if (!it->is_number_integer() || *it < 1 || *it > MAX_SIDE)
                        return fail(std::string("\"") + field + "\" must be a whole number of pixels, 1 to 16384");
                    *side = it->get<int>();
                }
            }
            continue;
        }
        // Key presses and the close request belong to a single frame, unlike held and shift, so
        // they start empty on each line.
        current.keys.clear();
        current.closeRequested = false;
        for (auto [field, axis] : {std::pair{"x", &current.pointer.x}, {"y", &current.pointer.y}}) {
            auto it = j.find(field);
            if (it == j.end()) continue;
            if (!it->is_number() || !(std::fabs(it->get<double>()) <= MAX_SIDE))
                return fail(std::string("\"") + field + "\" must be a number of pixels, at most 16384 either way");
            *axis = it->get<float>();
        }
        for (auto [field, flag] : {std::pair{"held", &current.held}, {"shift", &current.shift},
                                   {"close", &current.closeRequested}}) {
            auto it = j.find(field);
            if (it == j.end()) continue;
            if (!it->is_boolean()) return fail(std::string("\"") + field + "\" must be true or false");
            *flag = it->get<bool>();
        }
        if (auto keys = j.find("keys"); keys != j.end()) {
            if (!keys->is_array()) return fail("\"keys\" must be a list of key names");
            for (const auto& k : *keys) {
                if (!k.is_string() || k.get<std::string>().empty()) return fail("\"keys\" must be a list of key names");
                current.keys.push_back(ParseKey(k.get<std::string>()));
            }
        }
        long repeat = 1;
        if (auto it = j.find("repeat"); it != j.end()) {
            // Each integer kind is tested in its own type, so 0, -2 and 1.5 are all refused here
            // and the unsigned comparison below sees only positive counts.
            const bool positive = it->is_number_unsigned() ? it->get<std::uint64_t>() >= 1
                                                           : it->is_number_integer() && it->get<long>() >= 1;
            if (!positive) return fail("\"repeat\" must be a whole number, 1 or more");
            // Held against what is left, unsigned, so that no count, however large, wraps the sum.
            if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(MAX_FRAMES - frames)) return fail(TOO_LONG);
            repeat = it->get<long>();
        }
        // A line without "repeat" skips the check above, so this is what stops a single frame too
        // many: after 1,000,000 frames the next plain line fails.
        if (frames + repeat > MAX_FRAMES) return fail(TOO_LONG);
        frames += repeat;
        loaded.script.frames.push_back(current);
        // The frames after the first keep the pointer and press no key again.
        current.keys.clear();
        current.closeRequested = false;
        for (long r = 1; r < repeat; ++r) loaded.script.frames.push_back(current);
    }
    if (header) loaded.error = file.string() + ": no header";
    return loaded;
}

bool EditorScriptWriter::Open(const std::filesystem::path& file, int width, int height) {
    _out.open(file, std::ios::trunc);
    if (!_out) return false;
    _out << nlohmann::json{{"version", 1}, {"editor", true}, {"screen", {{"width", width}, {"height", height}}}}.dump()
         << "\n";
    return static_cast<bool>(_out);
}

// Only differences go into the line, so a frame with no change, no key and no close request leaves
// it an empty object.
void EditorScriptWriter::Frame(const EditorInput& input) {
    nlohmann::json line = nlohmann::json::object();
    if (input.pointer.x != _last.pointer.x) line["x"] = std::round(input.pointer.x);
    if (input.pointer.y != _last.pointer.y) line["y"] = std::round(input.pointer.y);
    if (input.held != _last.held) line["held"] = input.held;
    if (input.shift != _last.shift) line["shift"] = input.shift;
    if (!input.keys.empty()) {
        line["keys"] = nlohmann::json::array();
        for (const EditorKey& key : input.keys) line["keys"].push_back(KeyText(key));
    }
    if (input.closeRequested) line["close"] = true;
    _last = input;
    _last.keys.clear();
    // An idle frame is only counted while a line is waiting. The very first frame has none
    // waiting, so even when idle it is stored, as "{}".
    if (line.empty() && !_pending.empty()) {
        ++_repeat;
        return;
    }
    Flush();
    _pending = line.dump();
    _repeat = 1;
}

// Writes the waiting line, then its idle followers as one line. A key press followed by three idle
// frames has _repeat at 4 and comes out as the key line and {"repeat":3}.
void EditorScriptWriter::Flush() {
    if (_pending.empty()) return;
    _out << _pending << "\n";
    // The frames that repeated it, nothing changed and no key pressed.
    if (_repeat > 1) _out << nlohmann::json{{"repeat", _repeat - 1}}.dump() << "\n";
    _pending.clear();
}

// The last line is still held back when recording ends, so it is written here, before the stream
// member closes.
EditorScriptWriter::~EditorScriptWriter() {
    if (_out.is_open()) Flush();
}
