// A house ad's picture as the ad network gets its bytes from the ad server: any bytes give a picture within
// the size limits, or an error saying why not.
#include "platform/sdk/ads/HousePicture.h"

#include "FuzzCheck.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HousePicture picture = DecodeHousePicture(fuzz::Text(data, size), "fuzzed");
    FUZZ_CHECK((picture.sprite == nullptr) != picture.error.empty(), picture.error);
    if (picture.sprite == nullptr) return 0;
    const Texture2D& texture = *picture.sprite->texture;
    FUZZ_CHECK(texture.Width() >= 1 && texture.Width() <= HousePicture::MAX_SIDE, "width");
    FUZZ_CHECK(texture.Height() >= 1 && texture.Height() <= HousePicture::MAX_SIDE, "height");
    FUZZ_CHECK(picture.sprite->rect.width == static_cast<float>(texture.Width()), "the sprite is the picture");
    return 0;
}
