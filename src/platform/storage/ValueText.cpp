/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale, so the decimal separator is always a point.
 */
#include "platform/storage/ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ValueText {

namespace {

template <typename T>
std::string Shortest(T value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    T value{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both checks are needed: "12x" yields 12 without an error but stops before the end, while an
    // empty text is an error.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string FormatFloat(double value) {
    const auto narrow = static_cast<float>(value);
    if (static_cast<double>(narrow) == value) return Shortest(narrow);
    return Shortest(value);
}

std::optional<int> ParseInt(std::string_view text) {
    return ParseWhole<int>(text);
}

std::optional<float> ParseFloat(std::string_view text) {
    std::optional<float> value = ParseWhole<float>(text);
    // from_chars also accepts "inf" and "nan", which are turned down here.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Given both ends, std::equal is false for different lengths. Lower folds ASCII letters only;
    // other bytes must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace ValueText
