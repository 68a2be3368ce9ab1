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
// The length of the well-formed UTF-8 sequence at the start of text (1 to 4), or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);
// The text with nothing left that could drive a terminal or split a log line: tabs, line breaks and other
// control characters (C1 ones and stray bytes too) are written as escapes.
std::string Escaped(std::string_view text);

}  // namespace ValueText
