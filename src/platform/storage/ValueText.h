#pragma once
// The text forms of stored values, shared by the store's listing, the prefs command and the settings.
#include <optional>
#include <string>
#include <string_view>

namespace ValueText {

// The shortest decimal text that reads back as the same value; a value that is exactly a float is
// written as that float, so 0.1f gives "0.1" and not the digits of its double widening.
std::string FormatFloat(double value);
// The whole text must be a decimal 32-bit integer.
std::optional<int> ParseInt(std::string_view text);
// The whole text must be a finite decimal number within float range.
std::optional<float> ParseFloat(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace ValueText
