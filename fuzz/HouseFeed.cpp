// The house-ads feed as the ad network reads it from a server: any text gives a feed or an error, and
// every creative of a feed keeps the feed's rules.
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/engine/EscapedText.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HouseFeedParse parsed = ParseHouseFeed(fuzz::Text(data, size));
    FUZZ_CHECK(parsed.feed.has_value() == parsed.error.empty(), parsed.error);
    if (!parsed.feed) return 0;
    FUZZ_CHECK(parsed.feed->creatives.size() <= HouseFeed::MAX_CREATIVES, "too many creatives");
    for (const HouseCreative& c : parsed.feed->creatives) {
        FUZZ_CHECK(!c.id.empty() && CharacterCount(c.title) <= HouseCreative::MAX_TITLE &&
                       CharacterCount(c.text) <= HouseCreative::MAX_TEXT &&
                       CharacterCount(c.clickUrl) <= HouseCreative::MAX_ADDRESS,
                   c.id);
        FUZZ_CHECK(c.picture.find("..") == std::string::npos, c.picture);
        FUZZ_CHECK(c.clickUrl.starts_with("http://") || c.clickUrl.starts_with("https://"), c.clickUrl);
        FUZZ_CHECK(c.seconds >= 1 && c.seconds <= HouseCreative::MAX_SECONDS, c.id);
    }
    return 0;
}
