#pragma once
// A creative's picture: PNG or JPEG bytes made into a picture the interface can draw.
#include <memory>
#include <string>
#include <string_view>

struct Sprite;

struct HousePicture {
    static constexpr size_t MAX_BYTES = 2u << 20;
    static constexpr int MAX_SIDE = 2048;

    std::shared_ptr<const Sprite> sprite;  // null when the bytes are not a picture we take
    std::string error;                     // why not
};

// Never throws; any bytes give a picture or an error. `name` names the sprite.
HousePicture DecodeHousePicture(std::string_view bytes, std::string name);
