#include "platform/sdk/ads/HouseFeedSource.h"

#include <fstream>
#include <iterator>

#include "platform/sdk/ads/AdsSdk.h"

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

bool HasScheme(std::string_view url) {
    size_t colon = url.find("://");
    return colon != std::string_view::npos && colon > 0 && url.find_first_of("/?#") > colon;
}

FetchResult ReadFile(std::string_view url, size_t maxBytes) {
    std::string path(url.substr(FILE_SCHEME.size()));
    std::ifstream in(path, std::ios::binary);
    if (!in) return {AdErrorCode::NO_NETWORK, {}};
    FetchResult result;
    result.body.resize(maxBytes + 1);
    in.read(result.body.data(), static_cast<std::streamsize>(result.body.size()));
    result.body.resize(static_cast<size_t>(in.gcount()));
    if (result.body.size() > maxBytes) return {AdErrorCode::MALFORMED_FEED, {}};
    return result;
}

}  // namespace

bool HouseFeedSource::IsFileUrl(std::string_view url) {
    return url.substr(0, FILE_SCHEME.size()) == FILE_SCHEME;
}

std::string HouseFeedSource::FileUrl(std::string_view path) {
    return std::string(FILE_SCHEME) + std::string(path);
}

std::string HouseFeedSource::Resolve(std::string_view base, std::string_view reference) {
    if (HasScheme(reference)) return std::string(reference);
    size_t query = base.find_first_of("?#");
    std::string_view path = base.substr(0, query);
    size_t slash = path.rfind('/');
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
    if (!reference.empty() && reference[0] == '/') {
        // From the root of the base's host.
        size_t hostStart = path.find("://");
        size_t hostEnd = hostStart == std::string_view::npos ? 0 : path.find('/', hostStart + 3);
        folder = path.substr(0, hostEnd == std::string_view::npos ? path.size() : hostEnd);
    }
    return std::string(folder) + std::string(reference);
}

void HouseFeedSource::Fetch(std::string_view url, size_t maxBytes, Done done) {
    FetchResult result = IsFileUrl(url) ? ReadFile(url, maxBytes) : FetchResult{AdErrorCode::NO_NETWORK, {}};
    _defer([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}
