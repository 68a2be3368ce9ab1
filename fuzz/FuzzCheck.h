#pragma once
// What every fuzz target shares: a check that stops the run (a crash to libFuzzer, a failure to the replay
// test) and the bytes of an input as text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition, detail)                                           \
    do {                                                                        \
        if (!(condition)) ::fuzz::Fail(#condition, detail, __FILE__, __LINE__); \
    } while (false)

namespace fuzz {

[[noreturn]] inline void Fail(const char* condition, std::string_view detail, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %.*s\n", file, line, condition,
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
