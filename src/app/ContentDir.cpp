/*
 * Tries the folder choices in order: a requested path is returned without checking that it exists,
 * and a failed lookup of the executable merely moves on to the build's fallback.
 */
#include "app/ContentDir.h"

#include <system_error>

std::filesystem::path ResolveContentDir(const std::optional<std::filesystem::path>& requested) {
    if (requested) return *requested;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For example, /usr/bin/sinkhole leads to /usr/share/sinkhole/content.
        std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "sinkhole" / "content";
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    return SINKHOLE_SOURCE_CONTENT_DIR;
}
