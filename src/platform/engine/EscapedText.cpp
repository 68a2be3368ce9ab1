/*
 * Turns outside text into something that stays on one line when printed, walking it front to back:
 * ASCII is judged byte by byte, and anything higher goes through Utf8SequenceLength. EscapedText
 * and IsPlainText make the same walk with the same tests, so a change to what is escaped must be
 * made in both.
 */
#include "platform/engine/EscapedText.h"

#include <cstdio>

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx, so C3 A9 counts once: C3 masks to C0, A9 to 80.
    // Malformed text is not detected here.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the byte after the lead
    // Leads 80 to C1 and F5 to FF end in the 0 below: continuation bytes, overlong forms or values
    // beyond Unicode.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a cut-off sequence.
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

std::string EscapedText(std::string_view text) {
    std::string escaped;
    auto hex = [&](const char* format, unsigned value) {
        char code[8];
        std::snprintf(code, sizeof(code), format, value);
        escaped += code;
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    escaped += "\\\\";
                    break;
                case '\t':
                    escaped += "\\t";
                    break;
                case '\n':
                    escaped += "\\n";
                    break;
                case '\r':
                    escaped += "\\r";
                    break;
                default:
                    if (c < 0x20 || c == 0x7f)
                        hex("\\x%02x", c);
                    else
                        escaped += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            hex("\\x%02x", c);
            // Only the bad byte is skipped, so E2 41 gives \xe2 and then a plain A.
            ++i;
            continue;
        }
        // U+0080 .. U+009F, the C1 controls, come as C2 80 .. C2 9F.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && second < 0xA0)
            hex("\\u%04x", second);
        else
            escaped.append(text.substr(i, length));
        i += length;
    }
    return escaped;
}


bool IsPlainText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text.substr(i));
        // The zero test comes first, as only a nonzero length guarantees that text[i + 1] exists.
        if (length == 0 || (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) return false;
        i += length;
    }
    return true;
}
