/*
 * Decides what may enter the feed. Pictures are judged by their leading bytes, whatever type the
 * sender claims, and a creative's record is built anew from checked JSON fields. Base64 is
 * converted both ways for callers that carry picture bytes in text. Bad input comes back as an
 * error text or an empty optional, not as an exception.
 */
#include "live/FeedCreative.h"

#include <array>

namespace {

using Json = nlohmann::json;

std::uint32_t BigEndian32(std::string_view b, size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(b[at + 3]));
}

int BigEndian16(std::string_view b, size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

// Walks the marker segments up to the first frame header, the place where a JPEG keeps its size.
bool JpegSize(std::string_view b, int& width, int& height) {
    // Skips the two-byte start-of-image marker, which InspectPicture has already matched.
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
        const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {
            // 0xFF may be repeated as padding before a marker; going on by one byte lets the last
            // 0xFF introduce the real marker.
            ++at;
            continue;
        }
        // These markers stand alone. Reading a length after them would take the next segment's
        // bytes for one.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const int length = BigEndian16(b, at + 2);
        // The length counts its own two bytes, so anything below 2 is malformed.
        if (length < 2) return false;
        // Start-of-frame markers, all but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // From `at`: FF, marker, two bytes of length, one of precision, two of height, two of
            // width. That makes nine bytes, with the height first.
            if (at + 9 > b.size()) return false;
            height = BigEndian16(b, at + 5);
            width = BigEndian16(b, at + 7);
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // image data before any frame header
        // The two marker bytes are not in the length: a length of 16 moves on by 18.
        at += 2 + static_cast<size_t>(length);
    }
    return false;
}

bool ColorText(const std::string& text) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool Printable(const std::string& text) {
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up pass instead of counting as
    // negative and below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Counts UTF-8 characters by leaving out continuation bytes (binary 10xxxxxx): "é" is two bytes
// but counts as one.
size_t Characters(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

}  // namespace

std::optional<PictureInfo> InspectPicture(std::string_view bytes, std::string& error) {
    if (bytes.empty()) {
        error = "the picture is empty";
        return std::nullopt;
    }
    if (bytes.size() > MAX_PICTURE_BYTES) {
        error = "the picture is larger than 2 MiB";
        return std::nullopt;
    }
    PictureInfo info;
    static constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    if (bytes.starts_with(PNG_SIGNATURE)) {
        // The signature takes 8 bytes and the chunk length 4, so the chunk type is at 12, the
        // width at 16 and the height at 20; 24 bytes hold all that is read.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") {
            error = "the PNG has no header";
            return std::nullopt;
        }
        // Capped before the cast, so that 0xFFFFFFFF cannot become a negative int. The cap is
        // still far above MAX_PICTURE_SIDE, and the range check below refuses it.
        info = {"image/png", "png", static_cast<int>(std::min<std::uint32_t>(BigEndian32(bytes, 16), 1u << 30)),
                static_cast<int>(std::min<std::uint32_t>(BigEndian32(bytes, 20), 1u << 30))};
    } else if (bytes.size() > 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) {
        info = {"image/jpeg", "jpg", 0, 0};
        if (!JpegSize(bytes, info.width, info.height)) {
            error = "the JPEG has no readable frame header";
            return std::nullopt;
        }
    } else {
        error = "the picture is neither PNG nor JPEG";
        return std::nullopt;
    }
    if (info.width < 1 || info.height < 1 || info.width > MAX_PICTURE_SIDE || info.height > MAX_PICTURE_SIDE) {
        error = "the picture must be 1 to 2048 pixels a side, not " + std::to_string(info.width) + " x " +
                std::to_string(info.height);
        return std::nullopt;
    }
    return info;
}

CheckedCreative CheckCreative(const Json& input) {
    CheckedCreative out;
    // Clears the record, so a caller never gets a half-built one together with an error.
    auto fail = [&](std::string field, std::string why) {
        out.error = "\"" + field + "\" " + why;
        out.record = nullptr;
        return out;
    };
    if (!input.is_object()) return fail("creative", "must be an object");
    // False means the field breaks its rule. An optional field that is missing or null passes and
    // leaves `value` empty. The limit counts characters, not bytes.
    auto text = [&](const char* field, size_t most, bool required, std::string& value) -> bool {
        auto found = input.find(field);
        if (found == input.end() || found->is_null()) return !required;
        if (!found->is_string()) return false;
        value = found->get<std::string>();
        return Characters(value) <= most && (!required || !value.empty()) && Printable(value);
    };
    std::string id, format, title, body, clickUrl;
    if (!text("id", 64, true, id)) return fail("id", "must be 1 to 64 printable characters");
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return fail("id", "may hold only letters, digits, - and _");
    if (!text("format", 16, true, format) || (format != "banner" && format != "interstitial" && format != "rewarded"))
        return fail("format", "must be banner, interstitial or rewarded");
    if (!text("title", 60, false, title)) return fail("title", "must be a text of at most 60 characters");
    if (!text("text", 240, false, body)) return fail("text", "must be a text of at most 240 characters");
    if (!text("clickUrl", 2048, true, clickUrl) ||
        !(clickUrl.starts_with("https://") || clickUrl.starts_with("http://")) ||
        clickUrl.find(' ') != std::string::npos)
        return fail("clickUrl", "must be an http or https address");
    // Only checked values are copied in, so unknown top-level fields of the input do not reach the
    // feed.
    Json record = {{"id", id}, {"format", format}, {"clickUrl", clickUrl}};
    if (!title.empty()) record["title"] = title;
    if (!body.empty()) record["text"] = body;
    if (auto colors = input.find("colors"); colors != input.end() && !colors->is_null()) {
        if (!colors->is_object()) return fail("colors", "must be an object");
        Json kept = Json::object();
        for (const char* slot : {"background", "title", "text", "button"}) {
            auto color = colors->find(slot);
            if (color == colors->end() || color->is_null()) continue;
            if (!color->is_string() || !ColorText(color->get<std::string>()))
                return fail(std::string("colors.") + slot, "must be #rrggbb or #rrggbbaa");
            kept[slot] = *color;
        }
        // Whatever was not kept above is an unknown name and an error, unless its value is null,
        // which is ignored.
        for (const auto& [name, value] : colors->items())
            if (!kept.contains(name) && !value.is_null()) return fail("colors." + name, "is not a colour of a creative");
        record["colors"] = kept;
    }
    if (auto seconds = input.find("seconds"); seconds != input.end() && !seconds->is_null()) {
        // Fractions are allowed: 1.5 passes and is stored as given.
        if (!seconds->is_number() || seconds->get<double>() < 1 || seconds->get<double>() > 60)
            return fail("seconds", "must be a number from 1 to 60");
        record["seconds"] = *seconds;
    }
    out.record = std::move(record);
    return out;
}

// Each character adds six bits, and a byte is taken off the top once eight are there. "TWE=" loses
// its padding, T, W and E give 19, 22 and 4, and their 18 bits yield "Ma" with two bits left over.
std::optional<std::string> DecodeBase64(std::string_view text) {
    // -1 marks characters outside the alphabet, so spaces, line breaks and a '=' in the middle
    // make the whole text invalid.
    static const std::array<int, 256> VALUES = [] {
        std::array<int, 256> v{};
        v.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i) v[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        return v;
    }();
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single character left after the groups of four carries six bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = VALUES[static_cast<unsigned char>(c)];
        if (value < 0) return std::nullopt;
        // Bits shifted off the top were already written out: fewer than eight are pending before
        // each step.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Three bytes become four characters, and a short last group is padded: "M" gives "TQ==" and "Ma"
// gives "TWE=".
std::string EncodeBase64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16) |
                          (std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                          std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift : {18, 12, 6, 0}) out += ALPHABET[(n >> shift) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
