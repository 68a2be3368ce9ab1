#include "ads/AdsText.h"

#include <charconv>

namespace ads_text {

std::string Number(double value) {
    char buffer[32];
    // Shortest text that reads back as the same float: what the log lines have always shown.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    if (error != std::errc()) return "?";
    return std::string(buffer, end);
}

}  // namespace ads_text
