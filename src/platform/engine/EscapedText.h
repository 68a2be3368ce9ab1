#pragma once
// Text from outside made safe to print or log.
#include <cstddef>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 sequence at the start of text (1 to 4), or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);
// The characters of a UTF-8 text, as people count them: the bytes that do not continue another.
size_t CharacterCount(std::string_view text);
// The text with nothing left that could drive a terminal or split a log line: backslashes are doubled,
// tabs, line breaks and other control characters (C1 ones and stray bytes too) are written as escapes
// (\t, \n, \r, \xHH, \uHHHH). Text that needs none comes back unchanged.
std::string EscapedText(std::string_view text);
// True when EscapedText would give the text back unchanged.
bool IsPlainText(std::string_view text);
