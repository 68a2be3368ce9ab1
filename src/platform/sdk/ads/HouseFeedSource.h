#pragma once
// Fetches what the network reads (the feed and the creatives' pictures) and sends what it reports back to
// a server (impressions and clicks). Files are read at once, at most maxBytes of them; http and https go
// through the program's HTTP client, off the main thread. Answers come through the callback, on the main
// thread and never inside the call.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct FetchResult {
    int error = 0;  // 0, or an AdErrorCode
    std::string body;
    std::string reason;  // readable, when it failed
};

struct FetchRequest {
    std::string url;
    size_t maxBytes = 0;  // a longer body fails as a malformed feed
    double timeoutSeconds = 10;
    std::string sdkKey;  // sent as a header to https servers (and to this machine), never over plain http
};

class HouseFeedSource {
public:
    using Done = std::function<void(FetchResult)>;
    // Runs an action from the network's next frame step.
    using Defer = std::function<void(std::function<void()>)>;

    static constexpr std::string_view KEY_HEADER = "X-Ads-Sdk-Key";

    explicit HouseFeedSource(Defer defer) : _defer(std::move(defer)) {}

    void Fetch(FetchRequest request, Done done);
    // Posts a JSON report to a server; failures are logged and dropped.
    void Report(std::string url, std::string json, std::string sdkKey);

    // "file:///a/b/feed.json" + "pictures/x.png" -> "file:///a/b/pictures/x.png"; an address with its own
    // scheme stays as it is.
    static std::string Resolve(std::string_view base, std::string_view reference);
    // The address of a file path.
    static std::string FileUrl(std::string_view path);
    static bool IsFileUrl(std::string_view url);
    static bool IsHttpUrl(std::string_view url);
    // The key is a secret: it travels encrypted, or not at all (servers on this machine excepted).
    static bool MayCarryKey(std::string_view url);
    // Whether two http or https addresses name the same server: scheme, host and port alike.
    static bool SameServer(std::string_view a, std::string_view b);

private:
    Defer _defer;
};
