#include "platform/storage/SqliteFiles.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace SqliteFiles {

std::string FileUri(const std::filesystem::path& file, std::string_view query) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        const bool plain = std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr;
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            uri += escaped;
        }
    }
    return uri.append(1, '?').append(query);
}

bool IsForeignFile(const std::filesystem::path& file) {
    constexpr char SQLITE_HEADER[] = "SQLite format 3";  // with its final NUL: the 16 bytes of the header
    char header[sizeof(SQLITE_HEADER)] = {};
    std::ifstream stream(file, std::ios::binary);
    stream.read(header, sizeof(header));
    const std::streamsize count = stream.gcount();
    return count > 0 && (count < std::streamsize(sizeof(header)) ||
                         std::memcmp(header, SQLITE_HEADER, sizeof(header)) != 0);
}

namespace {

std::string UtcStamp(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now,
                                               std::string& error) {
    const std::array<std::string, 3> names = {file.string(), file.string() + "-wal", file.string() + "-shm"};
    const std::string stamp = UtcStamp(now);
    std::error_code ec;
    std::string suffix;
    for (int attempt = 1;; ++attempt) {
        suffix.assign(".broken-").append(stamp);
        if (attempt > 1) suffix.append(1, '-').append(std::to_string(attempt));
        bool taken = false;
        for (const std::string& name : names) taken = taken || std::filesystem::exists(name + suffix, ec);
        if (!taken) break;
    }
    for (const std::string& name : names) {
        if (name != names[0] && !std::filesystem::exists(name, ec)) continue;
        std::filesystem::rename(name, name + suffix, ec);
        if (ec) {
            error = "cannot move " + name + " aside: " + ec.message();
            return std::nullopt;
        }
    }
    return names[0] + suffix;
}

}  // namespace SqliteFiles
