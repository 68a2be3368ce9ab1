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

struct Recording {
    RecordingHeader header;
    std::vector<RecordedFrame> frames;
    std::optional<std::string> digest;  // the recorded run's own, from its last line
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
    size_t _replayed = 0;  // frames whose time step has been given
    std::filesystem::path _replayDataDir;
    std::string _summary;
    std::string _digest;
};
