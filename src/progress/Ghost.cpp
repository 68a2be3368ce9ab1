/*
 * Stores the path of the hole through a level as a text file of JSON lines and plays it back as an
 * ellipse on a canvas. GhostRun keeps sample times and positions side by side; WriteGhost turns
 * the times into steps between samples and ReadGhost adds those steps up again, so both must agree
 * on the format. A file that fails a check is removed whole rather than read in part. For drawing,
 * GhostView::Show asks GhostRun::At for a position between samples and projects the hole's edges
 * through the main camera to size the image.
 */
#include "progress/Ghost.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <system_error>

#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr double MAX_STEP = 10;  // the recording format's bound on a frame's time step
constexpr float MAX_COORDINATE = 1000;

void Discard(const std::filesystem::path& file, const std::string& problem) {
    Debug::LogWarning("Progress: the ghost " + file.string() + " " + problem + "; it is removed");
    // With an error_code the removal reports failure instead of throwing, so a file that cannot be
    // deleted does not stop the caller.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

bool ReadHeader(const nlohmann::json& header) {
    // Compared as JSON: a number too large for an int is no version 1 rather than an overflow.
    return header.is_object() && header.contains("version") && header["version"] == 1 && header.contains("screen");
}

// A frame line's time step and hole, or nothing when the line is not one.
std::optional<std::pair<double, Vector2>> ReadSample(const nlohmann::json& line) {
    if (!line.is_object()) return std::nullopt;
    const auto dt = line.find("dt");
    const auto hole = line.find("hole");
    if (dt == line.end() || !dt->is_number() || hole == line.end() || !hole->is_array() || hole->size() != 2)
        return std::nullopt;
    const double step = dt->get<double>();
    // Written as a negated range so that NaN, which fails every comparison, is refused too. A step
    // above 0 keeps the summed times rising, which the search in GhostRun::At relies on.
    if (!(step > 0 && step <= MAX_STEP)) return std::nullopt;
    if (!(*hole)[0].is_number() || !(*hole)[1].is_number()) return std::nullopt;
    const Vector2 at{(*hole)[0].get<float>(), (*hole)[1].get<float>()};
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::abs(at.x) > MAX_COORDINATE ||
        std::abs(at.y) > MAX_COORDINATE)
        return std::nullopt;
    return std::pair{step, at};
}

}  // namespace

void GhostRun::Clear() {
    times.clear();
    holes.clear();
}

// Both vectors grow together, because At uses one index for the two. Times must come in rising
// order; nothing is sorted here.
void GhostRun::Add(float time, Vector2 hole) {
    if (holes.size() >= MAX_SAMPLES) return;
    times.push_back(time);
    holes.push_back(hole);
}

Vector2 GhostRun::At(float time, size_t& cursor) const {
    if (holes.empty()) return {};
    // The cursor belongs to the caller and may come from a longer run, so an index past the end
    // starts over. The two walks below then settle on the last sample at or before `time`, or on
    // sample 0 when `time` precedes them all.
    if (cursor >= times.size()) cursor = 0;
    while (cursor > 0 && times[cursor] > time) --cursor;
    while (cursor + 1 < times.size() && times[cursor + 1] <= time) ++cursor;
    // The size test comes first because the next sample may not exist. Before the first sample the
    // hole rests at the first position, and after the last one at the last.
    if (cursor + 1 >= times.size() || time <= times[cursor]) return holes[cursor];
    const float span = times[cursor + 1] - times[cursor];
    // With samples at 0.25 and 0.5 seconds, a time of 0.3 gives 0.05 / 0.25 = 0.2, a fifth of the
    // way from the first position to the second.
    const float t = span > 0 ? (time - times[cursor]) / span : 1;
    return holes[cursor] + (holes[cursor + 1] - holes[cursor]) * t;
}

std::filesystem::path GhostFile(const std::filesystem::path& dataDir, int level) {
    return dataDir / "ghosts" / ("level-" + std::to_string(level) + ".jsonl");
}

bool WriteGhost(const std::filesystem::path& file, const GhostRun& run, int level) {
    std::error_code error;
    // The result is not looked at: if the folder is missing, the stream below fails to open and
    // the check after the loop reports it.
    std::filesystem::create_directories(file.parent_path(), error);
    // Written beside and then moved over the old one, so a crash never leaves half a ghost.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // ReadHeader insists on version 1 and on a "screen" field, so a change to either here
        // makes ReadGhost remove the files this writes.
        nlohmann::ordered_json header = {
            {"version", 1},
            {"seed", 0},
            {"screen", {{"width", Screen::Width()}, {"height", Screen::Height()}, {"dpi", Screen::Dpi()}}},
            {"store",
             {{{"key", "settings_current level"}, {"kind", "text"}, {"value", std::to_string(level)}}}}};
        out << header.dump() << '\n';
        float before = 0;
        for (size_t i = 0; i < run.holes.size(); ++i) {
            // Rounded to the centimetre: the ghost is only drawn, and the file stays a few kilobytes.
            auto round = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
            // Each step is taken from the unrounded time of the sample before: times 0.25, 0.5 and
            // 0.75 are written as three steps of 0.25. ReadSample takes only steps above 0 and up
            // to MAX_STEP, so samples must lie far enough apart not to round to 0.
            nlohmann::ordered_json line = {{"dt", round(run.times[i] - before)},
                                           {"hole", {round(run.holes[i].x), round(run.holes[i].y)}}};
            before = run.times[i];
            out << line.dump() << '\n';
        }
        if (!out.good()) {
            Debug::LogWarning("Progress: the ghost " + file.string() + " could not be written");
            std::filesystem::remove(partial, error);
            return false;
        }
    }
    // The block above has ended, so the stream is closed before its file is moved.
    std::filesystem::rename(partial, file, error);
    if (error) Debug::LogWarning("Progress: the ghost " + file.string() + " could not be written");
    return !error;
}

std::optional<GhostRun> ReadGhost(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    // Checked before any line is read, which bounds the work and memory spent on a file that is no
    // ghost. A size that cannot be read is treated the same way.
    if (std::filesystem::file_size(file, error) > GhostRun::MAX_FILE_BYTES || error) {
        Discard(file, "is larger than a ghost can be");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    GhostRun run;
    std::string text;
    bool header = false;
    double time = 0;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Parsing without exceptions gives a discarded value for bad text. It is not an object, so
        // ReadHeader or ReadSample turns it down like any other wrong line.
        const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
        if (!header) {
            if (!ReadHeader(json)) {
                Discard(file, "has no recording header");
                return std::nullopt;
            }
            header = true;
            continue;
        }
        std::optional<std::pair<double, Vector2>> sample = ReadSample(json);
        if (!sample) {
            Discard(file, "has a damaged line " + std::to_string(line));
            return std::nullopt;
        }
        // Summed as a double and narrowed only when stored, so that thousands of small steps do
        // not pile up float error.
        time += sample->first;
        run.Add(static_cast<float>(time), sample->second);
    }
    if (run.Empty()) {
        Discard(file, "holds no run");
        return std::nullopt;
    }
    return run;
}

void GhostView::SetRimColor(Color color) {
    // The alpha of the colour passed in is overwritten, so the rim stays translucent for any skin.
    color.a = 0.6f;
    if (Image* image = rim.Get()) image->SetColor(color);
}

void GhostView::Show(const GhostRun* run, float time) {
    RectTransform* r = rect.Get();
    Camera* camera = Camera::main();
    const bool shown = run != nullptr && !run->Empty() && r != nullptr && camera != nullptr;
    // Runs on each call but switches the object only when its state has to change.
    if (r != nullptr && r->gameObject().ActiveSelf() != shown) r->gameObject().SetActive(shown);
    if (!shown) return;
    // Time going backwards means playback has started again, so the search begins at the first
    // sample instead of walking back through the run.
    if (time < _lastTime) _cursor = 0;
    _lastTime = time;
    const Vector2 at = run->At(time, _cursor);
    const float radius = GroundGenerator::HOLE_DIAMETER / 2;
    // The run's y is the world's z, since the hole moves on the ground plane at height 0.
    const Vector3 centre = camera->WorldToScreenPoint({at.x, 0, at.y});
    const Vector3 right = camera->WorldToScreenPoint({at.x + radius, 0, at.y});
    const Vector3 far = camera->WorldToScreenPoint({at.x, 0, at.y + radius});
    const Vector3 near = camera->WorldToScreenPoint({at.x, 0, at.y - radius});
    // The canvas's units are pixels divided by its scale.
    const Canvas* c = canvas.Get();
    const float scale = c != nullptr ? c->ScaleFactor() : 1.0f;
    // Under perspective the hole's centre need not fall midway between its far and near edges on
    // the screen, so the height and vertical place come from the edges. With a scale of 2, a
    // centre at x 400 and a right edge at 440 give position 200 and width 2 * 40 / 2 = 40.
    r->SetAnchoredPosition({centre.x / scale, (far.y + near.y) / 2 / scale});
    r->SetSizeDelta({2 * std::abs(right.x - centre.x) / scale, std::abs(far.y - near.y) / scale});
}
