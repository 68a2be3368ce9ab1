#pragma once
// What every fuzz target shares: a check that stops the run (a crash to libFuzzer, a failure to the replay
// test), the bytes of an input as text, and as a file for the readers that take a path.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A file of the given name in a folder private to this run, removed with it; Write puts an input in it.
class InputFile {
public:
    explicit InputFile(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sinkhole-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern, __FILE__, __LINE__);
        _folder = pattern;
        path = _folder / name;
    }
    ~InputFile() { std::filesystem::remove_all(_folder); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    void Write(const uint8_t* data, size_t size) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::filesystem::path path;

private:
    std::filesystem::path _folder;
};

}  // namespace fuzz
