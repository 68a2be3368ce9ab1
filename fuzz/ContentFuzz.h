#pragma once
// Reads the shipped content with one of its files replaced by the fuzzer's input.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "app/GameContent.h"
#include "platform/engine/Debug.h"

namespace fuzz {

// A private copy of the shipped content, so parallel runs never share files; removed at exit. Unless the
// levels are what is fuzzed, the copy keeps only the first level: reading all of them would cost most of
// each run.
class ContentCopy {
public:
    explicit ContentCopy(std::string_view fuzzed) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sinkhole-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern, __FILE__, __LINE__);
        folder = pattern;
        std::filesystem::copy(SINKHOLE_SHIPPED_CONTENT_DIR, folder, std::filesystem::copy_options::recursive);
        if (fuzzed != "levels.json") {
            nlohmann::json levels = nlohmann::json::parse(std::ifstream(folder / "levels.json"));
            levels["levels"] = nlohmann::json::array({levels["levels"].at(0)});
            std::ofstream(folder / "levels.json", std::ios::trunc) << levels.dump();
        }
        Debug::SetStderrEnabled(false);
    }
    ~ContentCopy() { std::filesystem::remove_all(folder); }

    void Write(std::string_view file, const uint8_t* data, size_t size) const {
        std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::filesystem::path folder;
};

// Loads the content with `file` holding the input. A refusal must name that file, as the start-up
// message does; anything else the sanitizers watch.
inline void LoadWithFile(std::string_view file, const uint8_t* data, size_t size) {
    static const ContentCopy copy(file);
    copy.Write(file, data, size);
    LoadedContent loaded = LoadGameContent(copy.folder);
    if (!loaded.error.empty()) FUZZ_CHECK(loaded.error.find(file) != std::string::npos, loaded.error);
}

}  // namespace fuzz
