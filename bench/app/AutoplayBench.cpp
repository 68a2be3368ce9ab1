// The autoplay bot through every level once, headless, as `sinkhole --headless --autoplay` runs it: how many
// times faster than real time the game plays when nothing is drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "platform/engine/Debug.h"

namespace {

// Picks the simulated length of the run out of the bot's closing line.
class CompletionLine final : public LogSink {
public:
    void Write(LogLevel, std::string_view message) override {
        constexpr std::string_view PREFIX = "Autoplay completed ";
        if (!message.starts_with(PREFIX)) return;
        // The closing line reads like "Autoplay completed 12 levels in 340.5" with more text
        // allowed after it. The count is cut out between the prefix and this separator, which is
        // 11 characters long, hence the in + 11 below. stod stops at the first character that is
        // not part of the number, so a trailing unit does no harm.
        const size_t in = message.find(" levels in ");
        if (in == std::string_view::npos) return;
        levels = std::stoi(std::string(message.substr(PREFIX.size(), in - PREFIX.size())));
        seconds = std::stod(std::string(message.substr(in + 11)));
    }
    int levels = 0;
    double seconds = 0;
};

void BM_AutoplayEveryLevel(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "sinkhole-autoplay-bench";
    double simulated = 0, wall = 0;
    int levels = 0;
    for (auto _ : state) {
        // Each run starts without a data directory, so nothing an earlier run stored there carries
        // over into this one.
        std::filesystem::remove_all(data);
        const std::vector<std::string> args = {"--headless", "--autoplay", "--seed",
                                               "7",          "--content",  SINKHOLE_CONTENT_DIR,
                                               "--data-dir", data.string()};
        const ParsedCommandLine parsed = ParseCommandLine(args);
        // A new sink for each run, so that levels is still 0 if this run never logs its closing
        // line. The check below relies on that, besides the exit code.
        auto line = std::make_shared<CompletionLine>();
        Debug::AddSink(line);
        const auto started = std::chrono::steady_clock::now();
        const int exitCode = RunGame(parsed.options);
        // The clock covers the whole of RunGame, whatever it does before and after the play
        // included.
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Debug::RemoveSink(line);
        if (exitCode != 0 || line->levels == 0) {
            state.SkipWithError("the bot did not finish every level");
            break;
        }
        simulated += line->seconds;
        levels = line->levels;
    }
    std::filesystem::remove_all(data);
    state.counters["levels"] = levels;
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    // Both are sums over the runs: three runs of 600 simulated seconds, each taking 6 seconds,
    // give 1800 / 18 = 100.
    state.counters["times_real_time"] = wall > 0 ? simulated / wall : 0;
}

BENCHMARK(BM_AutoplayEveryLevel)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
