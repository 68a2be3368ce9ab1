#pragma once
// Runs the built sinkhole program with arguments, as a player or QA would, and collects what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct ProgramRun {
    int exitCode;
    std::string output;  // standard output and standard error together
};

// With prefixBinary false, `args` is the whole command (to run the program under another one).
inline ProgramRun Sinkhole(const std::string& args, bool prefixBinary = true) {
    std::string command =
        (prefixBinary ? std::string(SINKHOLE_BINARY) + " " : std::string()) + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
