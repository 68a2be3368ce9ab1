#pragma once
// The ghost of a level's best run: where the hole was, from the first tap, every SAMPLE_SECONDS of clear
// time. It is kept in the data folder as a file in the run recording format (docs/record-replay.md): the
// header, then one frame line per sample whose time step is the sample's and whose "hole" field holds the
// hole's x and z. A file that is damaged counts as no ghost, with one warning, and is removed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class Canvas;
class Image;
class RectTransform;

struct GhostRun {
    static constexpr float SAMPLE_SECONDS = 0.25f;
    static constexpr size_t MAX_SAMPLES = 4 * 3600;  // an hour of play; a longer run keeps its first hour
    static constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;

    std::vector<float> times;  // seconds of clear time, rising
    std::vector<Vector2> holes;

    bool Empty() const { return holes.empty(); }
    void Clear();
    void Add(float time, Vector2 hole);
    // Where the hole was at `time`, between the samples around it; `cursor` keeps the search's place
    // between calls with rising times.
    Vector2 At(float time, size_t& cursor) const;
};

std::filesystem::path GhostFile(const std::filesystem::path& dataDir, int level);
// False (with a warning) when the file cannot be written.
bool WriteGhost(const std::filesystem::path& file, const GhostRun& run, int level);
// Nothing when there is no file; a damaged one is removed with a warning.
std::optional<GhostRun> ReadGhost(const std::filesystem::path& file);

// Draws the ghost as a translucent hole on the ground, on an interface canvas of its own below the game's
// screens: it is only drawn, and no body or collider knows of it.
class GhostView : public Copyable<GhostView> {
public:
    Ref<Canvas> canvas;
    Ref<RectTransform> rect;
    Ref<Image> body;
    Ref<Image> rim;

    // Shown at the run's place at `time`, or hidden without a run.
    void Show(const GhostRun* run, float time);
    void SetRimColor(Color color);

private:
    size_t _cursor = 0;
    float _lastTime = 0;
};
