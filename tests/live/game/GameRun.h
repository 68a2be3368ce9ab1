#pragma once
// Runs the built game with arguments and collects what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct GameRun {
    int exitCode;
    std::string output;  // standard output and standard error together
};

inline GameRun Game(const std::string& args) {
    const std::string command = std::string(SINKHOLE_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The game against the live server at `base`, headless, the bot playing, consent given, in `dataDir`.
inline std::string LiveGameArgs(const std::string& base, const std::string& dataDir, const std::string& more) {
    return "--headless --autoplay --consent ads=true,analytics=true --data-dir " + dataDir +
           " --content " SINKHOLE_SHIPPED_CONTENT_DIR " --setting live.address=" + base + " " + more;
}

// A second, short run in real time: as on a player's next start, it sends what the last run still had waiting
// when it ended (an upload it had to cut off at exit on a busy machine).
inline GameRun SendWaitingEvents(const std::string& base, const std::string& dataDir) {
    return Game(LiveGameArgs(base, dataDir, "--realtime --frames 60"));
}
