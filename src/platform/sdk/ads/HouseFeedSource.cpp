/*
 * Fetches feeds and pictures from a file or a server, posts reports, and works out addresses.
 * Fetch reads a file at once or sends an HTTP request; either way the outcome becomes a
 * FetchResult and reaches the callback through _defer, never inside the call. Report shares the
 * key rule with Fetch but only logs a failure. The address helpers work on text alone and keep no
 * state.
 */
#include "platform/sdk/ads/HouseFeedSource.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

#include "platform/device/Http.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/ads/AdsSdk.h"

namespace {

constexpr std::string_view FILE_SCHEME = "file://";
constexpr double CONNECT_SECONDS = 5;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool HasScheme(std::string_view url) {
    size_t colon = url.find("://");
    return colon != std::string_view::npos && colon > 0 && url.find_first_of("/?#") > colon;
}

// The address decides whether the key goes along, so request.url must be set before this is
// called.
void AddKey(HttpRequest& request, const std::string& sdkKey) {
    if (!sdkKey.empty() && HouseFeedSource::MayCarryKey(request.url))
        request.headers.emplace_back(HouseFeedSource::KEY_HEADER, sdkKey);
}

FetchResult ReadFile(std::string_view url, size_t maxBytes) {
    // What follows the scheme is used as the path unchanged; percent escapes are not decoded.
    std::string path(url.substr(FILE_SCHEME.size()));
    std::ifstream in(path, std::ios::binary);
    if (!in) return {AdErrorCode::NO_NETWORK, {}, "cannot open " + path};
    FetchResult result;
    // Room for one byte over the limit shows that a file is too large without reading all of it. A
    // shorter file ends the read early, and gcount then gives its real size.
    result.body.resize(maxBytes + 1);
    in.read(result.body.data(), static_cast<std::streamsize>(result.body.size()));
    result.body.resize(static_cast<size_t>(in.gcount()));
    if (result.body.size() > maxBytes)
        return {
            AdErrorCode::MALFORMED_FEED, {}, path + " is larger than " + std::to_string(maxBytes) + " bytes"};
    return result;
}

FetchResult FromResponse(const HttpResponse& response) {
    if (response.IsNetworkError()) {
        const std::string& text = response.transportError;
        // The cause is recognised by words in the transport's error text, so a change of that
        // wording would turn both special cases into NO_NETWORK.
        int code = text.find("larger than") != std::string::npos ? AdErrorCode::MALFORMED_FEED
                   : text.find("Timeout") != std::string::npos   ? AdErrorCode::NETWORK_TIMEOUT
                                                                 : AdErrorCode::NO_NETWORK;
        return {code, {}, text};
    }
    // A server with nothing to show says so with "no content".
    if (response.status == 204) return {AdErrorCode::NO_FILL, {}, "HTTP 204"};
    if (!response.Succeeded()) return {AdErrorCode::NETWORK_ERROR, {}, response.ErrorText()};
    return {0, response.body, {}};
}

}  // namespace

bool HouseFeedSource::IsFileUrl(std::string_view url) {
    return StartsWith(url, FILE_SCHEME);
}

bool HouseFeedSource::MayCarryKey(std::string_view url) {
    // The key needs an encrypted connection, except towards this same machine.
    if (StartsWith(url, "https://")) return true;
    if (!StartsWith(url, "http://")) return false;
    std::string_view authority = url.substr(7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Anything up to the last '@' is user information, not the host: "localhost@other:80" has the
    // host "other".
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    // An IPv6 host keeps its brackets, since its colons are not a port mark: "[::1]:8080" gives
    // "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the empty host matches nothing
    // below.
    host = host.substr(0, !host.empty() && host.front() == '[' ? host.find(']') + 1 : host.find(':'));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool HouseFeedSource::SameServer(std::string_view a, std::string_view b) {
    // "scheme://authority", with what follows the authority cut off; case folded, since hosts are.
    auto server = [](std::string_view url) {
        if (!IsHttpUrl(url)) return std::string();
        const size_t start = url.find("://") + 3;
        std::string origin(url.substr(0, url.find_first_of("/?#", start)));
        for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return origin;
    };
    const std::string first = server(a);
    // Addresses that are not http or https give an empty origin, so two file addresses never count
    // as one server. Ports are compared as written: a host with ":80" differs from the same host
    // without it.
    return !first.empty() && first == server(b);
}

bool HouseFeedSource::IsHttpUrl(std::string_view url) {
    return StartsWith(url, "http://") || StartsWith(url, "https://");
}

std::string HouseFeedSource::FileUrl(std::string_view path) {
    return std::string(FILE_SCHEME) + std::string(path);
}

std::string HouseFeedSource::Resolve(std::string_view base, std::string_view reference) {
    if (HasScheme(reference)) return std::string(reference);
    constexpr auto npos = std::string_view::npos;
    // A file's address is a path, which may hold any character; a server's ends its path at a query.
    std::string_view path = IsFileUrl(base) ? base : base.substr(0, base.find_first_of("?#"));
    size_t scheme = path.find("://");
    // root is where the path begins after the authority, or the end when there is no path. min
    // turns npos into that end.
    size_t root = scheme == npos ? 0 : std::min(path.find('/', scheme + 3), path.size());
    if (!reference.empty() && reference[0] == '/')
        return std::string(path.substr(0, root)) + std::string(reference);
    size_t slash = path.rfind('/');
    std::string folder(slash == npos || slash < root ? path : path.substr(0, slash + 1));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + std::string(reference);
}

void HouseFeedSource::Fetch(FetchRequest request, Done done) {
    if (!IsHttpUrl(request.url)) {
        FetchResult result =
            IsFileUrl(request.url)
                ? ReadFile(request.url, request.maxBytes)
                : FetchResult{AdErrorCode::NO_NETWORK, {}, "not an http, https or file address"};
        // The file has already been read on the caller's thread; only the callback waits.
        _defer([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        return;
    }
    HttpRequest http;
    http.url = std::move(request.url);
    // Connecting may not take longer than the whole request is allowed.
    http.connectTimeoutSeconds = std::min(CONNECT_SECONDS, request.timeoutSeconds);
    http.timeoutSeconds = request.timeoutSeconds;
    http.maxBodyBytes = request.maxBytes;
    AddKey(http, request.sdkKey);
    // Answers are handed on through the frame step like every other, so none arrives in between.
    Http::Send(std::move(http), [defer = _defer, done = std::move(done)](const HttpResponse& response) {
        // The response is converted before deferring, because the lambda gets it only by
        // reference. defer is a copy, so a late answer does not reach back into this object.
        defer([done, result = FromResponse(response)]() mutable { done(std::move(result)); });
    });
}

void HouseFeedSource::Report(std::string url, std::string json, std::string sdkKey) {
    HttpRequest http;
    http.url = std::move(url);
    http.method = "POST";
    http.body = std::move(json);
    http.headers.emplace_back("Content-Type", "application/json");
    http.connectTimeoutSeconds = CONNECT_SECONDS;
    http.timeoutSeconds = 10;
    AddKey(http, sdkKey);
    // Copied first, because the request is moved away in the next statement.
    std::string where = http.url;
    Http::Send(std::move(http), [where](const HttpResponse& response) {
        if (!response.Succeeded())
            Debug::LogWarning("House ads: a report to " + where + " failed: " + response.ErrorText());
    });
}
