#pragma once
// The house-ads feed as the game reads it (docs/house-ads.md): the rules a creative and its picture must
// keep, checked when the console saves one, so that the game never has to skip what was served.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PictureInfo {
    std::string contentType;  // image/png or image/jpeg
    std::string extension;    // png or jpg
    int width = 0;
    int height = 0;
};

constexpr size_t MAX_PICTURE_BYTES = 2u << 20;
constexpr int MAX_PICTURE_SIDE = 2048;
constexpr size_t MAX_FEED_CREATIVES = 100;

// The picture's kind and size read from its own bytes; `error` says why it is refused.
std::optional<PictureInfo> InspectPicture(std::string_view bytes, std::string& error);

// The creative as the feed serves it, without its picture, or an error naming the field.
struct CheckedCreative {
    nlohmann::json record;
    std::string error;
};
CheckedCreative CheckCreative(const nlohmann::json& input);

// Standard base64 (padding optional); nothing when the text is not base64.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
