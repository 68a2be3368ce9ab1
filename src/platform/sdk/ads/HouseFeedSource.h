#pragma once
// Fetches what the network reads (the feed and the creatives' pictures) and sends what it reports back
// (impressions and clicks). Answers come through the callback, never inside the call.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct FetchResult {
    int error = 0;  // 0, or an AdErrorCode
    std::string body;
};

class HouseFeedSource {
public:
    using Done = std::function<void(FetchResult)>;
    // Runs an action from the network's next frame step.
    using Defer = std::function<void(std::function<void()>)>;

    explicit HouseFeedSource(Defer defer) : _defer(std::move(defer)) {}

    // A body longer than maxBytes is refused as a malformed feed.
    void Fetch(std::string_view url, size_t maxBytes, Done done);

    // "file:///a/b/feed.json" + "pictures/x.png" -> "file:///a/b/pictures/x.png"; an address with its own
    // scheme stays as it is.
    static std::string Resolve(std::string_view base, std::string_view reference);
    // The address of a file path.
    static std::string FileUrl(std::string_view path);
    static bool IsFileUrl(std::string_view url);

private:
    Defer _defer;
};
