// What the console's feed editor takes: a creative (JSON) and a picture (bytes), checked as sinkhole-live
// checks them. A creative it keeps holds only the feed's fields; a picture it takes is of a size the game
// draws; base64 reads back what it wrote.
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "live/FeedCreative.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    nlohmann::json input = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    CheckedCreative creative = CheckCreative(input);
    if (creative.error.empty()) {
        for (const auto& [field, value] : creative.record.items())
            FUZZ_CHECK(field == "id" || field == "format" || field == "title" || field == "text" ||
                           field == "colors" || field == "clickUrl" || field == "seconds",
                       field);
    }
    std::string problem;
    if (std::optional<PictureInfo> picture = InspectPicture(text, problem)) {
        FUZZ_CHECK(picture->width >= 1 && picture->width <= MAX_PICTURE_SIDE, problem);
        FUZZ_CHECK(picture->height >= 1 && picture->height <= MAX_PICTURE_SIDE, problem);
    }
    std::optional<std::string> decoded = DecodeBase64(EncodeBase64(text));
    FUZZ_CHECK(decoded && *decoded == text, "base64 reads back what it wrote");
    DecodeBase64(text);
    return 0;
}
