#pragma once
// The source tree's content/ folder, which the tests read as the game ships it.
#include <filesystem>

inline std::filesystem::path ShippedContentDir() {
    return SINKHOLE_SHIPPED_CONTENT_DIR;
}
