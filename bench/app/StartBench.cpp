// The game's start to its first frame in a window, against the bare window (BareWindow.cpp): the same
// libraries' least start, a window with the same GL context and one cleared frame. The two programs run in
// turns, with Mesa's shader cache warm (kept from an earlier run) and cold (an empty one each run). Each
// start counts from the spawn to the line the program prints once its first frame is presented. The goals:
// at most 1.3 times the bare window warm, 2.5 times cold. Needs a display (xvfb-run gives one).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum Cache { WARM, COLD };
constexpr int TURNS = 5;  // starts of each program per repetition

struct Program {
    std::vector<std::string> argv;
    std::string firstFrameLine;
};

// Seconds from the spawn to the program's first-frame line, or nothing when it never printed it.
std::optional<double> SecondsToFirstFrame(const Program& program, const fs::path& shaderCache) {
    std::vector<std::string> variables{"MESA_SHADER_CACHE_DIR=" + shaderCache.string()};
    for (char** v = environ; *v != nullptr; ++v)
        if (!std::string_view(*v).starts_with("MESA_SHADER_CACHE")) variables.emplace_back(*v);
    std::vector<char*> env, argv;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<std::string> args = program.argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t child = 0;
    const auto started = std::chrono::steady_clock::now();
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::optional<double> seconds;
    std::string output;
    char buffer[4096];
    for (ssize_t n; failed == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(n));
        if (!seconds && output.find(program.firstFrameLine) != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    close(out[0]);
    int status = 0;
    if (failed == 0) waitpid(child, &status, 0);
    if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartOverBareWindow(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run it under xvfb-run");
        return;
    }
    const auto cache = static_cast<Cache>(state.range(0));
    const fs::path scratch = fs::temp_directory_path() / ("sinkhole-start-bench-" + std::to_string(getpid()));
    const Program game{{SINKHOLE_BINARY, "--frames", "2", "--stats", "--offline", "--consent",
                        "ads=false,analytics=false", "--data-dir", (scratch / "data").string()},
                       "stats: first frame"};
    const Program bare{{SINKHOLE_BARE_WINDOW}, "bare window: presented"};
    const fs::path warmCache = scratch / "warm-cache";
    int run = 0;
    auto cacheForRun = [&] {
        return cache == WARM ? warmCache : scratch / ("cold-" + std::to_string(++run));
    };
    // The player's data and the warm cache as a second start finds them.
    SecondsToFirstFrame(game, warmCache);
    SecondsToFirstFrame(bare, warmCache);
    for (auto _ : state) {
        std::vector<double> games, bares;
        for (int turn = 0; turn < TURNS; ++turn) {
            const std::optional<double> g = SecondsToFirstFrame(game, cacheForRun());
            const std::optional<double> b = SecondsToFirstFrame(bare, cacheForRun());
            if (!g || !b) {
                state.SkipWithError("a program did not show its first frame");
                break;
            }
            games.push_back(*g);
            bares.push_back(*b);
        }
        if (games.size() != TURNS) break;
        state.SetIterationTime(Median(games));
        state.counters["game_ms"] = Median(games) * 1e3;
        state.counters["bare_window_ms"] = Median(bares) * 1e3;
        state.counters["game_over_bare_window"] = Median(games) / Median(bares);
    }
    fs::remove_all(scratch);
}

BENCHMARK(BM_StartOverBareWindow)
    ->ArgName("cold_cache")
    ->Arg(WARM)
    ->Arg(COLD)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
