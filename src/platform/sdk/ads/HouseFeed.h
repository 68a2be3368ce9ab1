#pragma once
// The feed of house-ad creatives, as the network reads it from a server or from the bundled file:
//
//   { "creatives": [ { "id": "level-4", "format": "interstitial", "title": "Level 4", "text": "...",
//                      "colors": { "background": "#1d3557", "title": "#ffffff", "text": "#dde6f0",
//                                  "button": "#ffb703" },
//                      "picture": "pictures/level-4.png", "clickUrl": "https://...", "seconds": 5 } ] }
//
// "format" is "banner", "interstitial" or "rewarded"; "seconds" is how long a rewarded ad must be watched
// (default 5). "picture" is a path relative to the feed, or an address of the feed's own kind (http(s)
// for a server's feed, file for a file's). "clickUrl" must be http or https: it is opened in the browser.
// When the feed came from a server, each impression and click is posted back to it as JSON
// ({"event", "creative", "adUnit", "format", "placement"}) at "impression" and "click" beside the feed.
// A creative that breaks a rule is skipped with a warning naming it and the field; a feed that is not
// one at all (bad JSON, no "creatives" list, too large or too deeply nested) is refused.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/sdk/ads/AdsSdk.h"

struct Sprite;

struct HouseCreative {
    static constexpr size_t MAX_TITLE = 60;
    static constexpr size_t MAX_TEXT = 240;
    static constexpr size_t MAX_ADDRESS = 2048;
    static constexpr float DEFAULT_SECONDS = 5.0f;
    static constexpr float MAX_SECONDS = 60.0f;

    std::string id;
    AdFormat format = AdFormat::Interstitial;
    std::string title;
    std::string text;
    Color background = Color::FromHex(0x1d3557);
    Color titleColor = Color::White();
    Color textColor = Color::FromHex(0xdde6f0);
    Color buttonColor = Color::FromHex(0xffb703);
    std::string picture;  // as written in the feed
    std::string clickUrl;
    float seconds = DEFAULT_SECONDS;
    std::shared_ptr<const Sprite> sprite;  // the picture, once fetched
    std::string source;                    // the feed's address, once loaded
};

struct HouseFeed {
    static constexpr size_t MAX_BYTES = 256 * 1024;
    static constexpr int MAX_DEPTH = 16;
    static constexpr size_t MAX_CREATIVES = 100;

    std::vector<HouseCreative> creatives;
};

struct HouseFeedParse {
    std::optional<HouseFeed> feed;      // absent when the text is not a feed
    std::string error;                  // why not
    std::vector<std::string> warnings;  // the creatives skipped, and why
};

// Never throws; any text gives a feed or an error.
HouseFeedParse ParseHouseFeed(std::string_view text);

// "#rrggbb" or "#rrggbbaa".
std::optional<Color> ParseHexColor(std::string_view text);
