#pragma once
// Recording the inputs of a run (--record FILE) and playing them back headless (--replay FILE). The file is
// JSON lines: a header, then a line per frame with its time step, and the primary pointer and the keys and
// pads where they changed (docs/record-replay.md). Both runs end with the line "state digest: HEX", a hash of the level, the stage,
// the hole's position, the counts and the stored values: the same file always gives the same digest.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/engine/Clock.h"
#include "platform/input/Input.h"
#include "platform/storage/KeyValueStore.h"

struct RecordingHeader {
    static constexpr int VERSION = 1;

    int version = VERSION;
    std::uint64_t seed = 0;
    int width = 0;
    int height = 0;
    float dpi = 0;
    std::string content;                 // ContentDigest of the content folder; empty: not checked
    std::int64_t utcMilliseconds = 0;    // the wall clock at the start
    bool offline = false;                // the run had --offline
    bool dev = false;                    // the run had --dev: the developer row's buttons were there
    std::optional<std::string> consent;  // --consent, as given
    std::optional<std::vector<std::string>> dialogAnswers;  // --dialog-answers
    std::vector<SettingValue> settings;  // the run's operator-setting overrides; a secret only as set
    std::vector<PrefEntry> store;       // the stored values at the start
};

struct RecordedFrame {
    double delta = 0;
    PointerFrame pointer;
    ControlFrame controls;  // the keys and pads: the steering held, this frame's presses
};

// A frame line as the file has it: its frame, played `repeat` times. The frames after the first hold the
// pointer and the steering as they are, without presses.
struct RecordedLine {
    RecordedFrame frame;
    std::int64_t repeat = 1;
};

struct Recording {
    // The most frames a recording plays, repeats counted: about 13 days at 60 a second.
    static constexpr std::int64_t MAX_FRAMES = std::int64_t{1} << 26;

    RecordingHeader header;
    std::vector<RecordedLine> lines;    // each line once, however often it repeats
    std::int64_t frameCount = 0;        // the lines' repeats added up
    std::optional<std::string> digest;  // the recorded run's own, from its last line
};

// Walks a recording's frames in order, a repeat as a count; past the last frame it stays on it.
class FrameCursor {
public:
    FrameCursor() = default;
    explicit FrameCursor(const Recording& recording) : _lines(&recording.lines) {}

    RecordedFrame Frame() const;
    void Next();

private:
    const std::vector<RecordedLine>* _lines = nullptr;
    size_t _line = 0;
    std::int64_t _played = 0;  // frames of the current line already given
};

struct LoadedRecording {
    Recording recording;
    std::string error;  // names the file and the line
};
LoadedRecording LoadRecording(const std::filesystem::path& file);

// A hash of every file in the folder, its name and its bytes, as 16 hex digits.
std::string ContentDigest(const std::filesystem::path& folder);
// The state a replay must reach, in words, and its hash as 16 hex digits.
std::string StateSummary(const KeyValueStore& store);
std::string StateDigest(const KeyValueStore& store);

// What --record or --replay adds to a run. RunGame calls each step in order; without either option every
// step does nothing.
class RunRecording {
public:
    RunRecording();
    ~RunRecording();
    RunRecording(const RunRecording&) = delete;
    RunRecording& operator=(const RunRecording&) = delete;

    // Reads the replay file and takes what it fixes into the options (headless, --offline, seed, screen,
    // settings, frames, and a fresh data folder of its own), or opens the record file. Returns the fault,
    // or nothing.
    std::string Prepare(Options& options);
    // The replay's stored values go into its fresh store; a recording notes what the run starts with.
    void Begin(const Options& options, const std::filesystem::path& content, KeyValueStore& store);
    // The clock the engine runs on: the run's own, recorded, or the replay's.
    std::unique_ptr<FrameClock> Clock(std::unique_ptr<FrameClock> clock);
    // Installs the replay's pointer, keys and pads; false when the run's own are to be connected.
    bool ConnectPointer();
    // Takes the state digest once the frames are over; a recording writes it as its file's last line.
    void Capture(const KeyValueStore& store);
    // Logs the digest as the run's last line; a replay that ends in another state than its recording did
    // fails. Returns the exit code.
    int End(int exitCode) const;

private:
    class Recorder;
    class ReplayClock;
    class ReplayPointer;
    class ReplayControls;

    std::unique_ptr<Recorder> _recorder;  // until the engine takes it as its clock
    Recorder* _recording = nullptr;
    std::optional<Recording> _replay;
    FrameCursor _replayed;  // at the frame whose time step is given next
    std::filesystem::path _replayDataDir;
    std::string _summary;
    std::string _digest;
};
