#include "app/ContentDir.h"

#include <system_error>

#include "platform/engine/Debug.h"

namespace {

bool Inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::filesystem::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::filesystem::path ResolveContentDir(const std::optional<std::filesystem::path>& requested) {
    if (requested) return *requested;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "sinkhole" / "content";
    if (ec || std::filesystem::is_directory(installed, ec)) return installed;
    // Only a program still in its build tree reads the source tree's content: an installed one without its
    // content is an install that lacks it, and says so by not finding it.
    if (!Inside(exe, SINKHOLE_BUILD_DIR)) return installed;
    Debug::Log("Content: running from the build tree, so the source tree's " +
               std::string(SINKHOLE_SOURCE_CONTENT_DIR));
    return SINKHOLE_SOURCE_CONTENT_DIR;
}
