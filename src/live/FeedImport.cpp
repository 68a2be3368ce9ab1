/*
 * Fills the store from a feed file, holding each creative to the CheckCreative and InspectPicture
 * rules. An unusable file gives 0, while a bad creative is reported and skipped without stopping
 * the others.
 */
#include "live/FeedImport.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live/FeedCreative.h"
#include "live/LiveStore.h"

namespace {

// Also false when the file is over `limit`, in which case `out` must not be used.
bool ReadFile(const std::filesystem::path& path, size_t limit, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return out.size() <= limit;
}

std::string TextField(const nlohmann::json& record, const char* name) {
    if (!record.is_object()) return {};
    auto found = record.find(name);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

int ImportFeed(LiveStore& store, const std::filesystem::path& file) {
    std::string text;
    if (!ReadFile(file, 256 * 1024, text)) {
        std::cerr << "sinkhole-live: " << file.string() << ": cannot be read as a feed\n";
        return 0;
    }
    // Parses without exceptions: malformed text gives a discarded value, which the object test
    // below refuses.
    nlohmann::json feed = nlohmann::json::parse(text, nullptr, false);
    if (!feed.is_object() || !feed.contains("creatives") || !feed["creatives"].is_array()) {
        std::cerr << "sinkhole-live: " << file.string() << ": not a feed (no creatives list)\n";
        return 0;
    }
    int imported = 0;
    for (const nlohmann::json& input : feed["creatives"]) {
        CheckedCreative creative = CheckCreative(input);
        std::string bytes, problem;
        const std::string picture = TextField(input, "picture");
        // Joining an absolute path would drop the feed's folder, hence the test for a leading
        // slash. The file is read only once the record itself has passed.
        if (creative.error.empty() && (picture.empty() || picture.find("..") != std::string::npos || picture[0] == '/' ||
                                       !ReadFile(file.parent_path() / picture, MAX_PICTURE_BYTES, bytes)))
            creative.error = "\"picture\" cannot be read beside the feed";
        std::optional<PictureInfo> info;
        // Runs only while there is no error, so the first problem is the one reported, and `info`
        // is set whenever the store is reached.
        if (creative.error.empty() && !(info = InspectPicture(bytes, problem))) creative.error = problem;
        if (!creative.error.empty()) {
            // The id may itself be what was refused, so it is cut to 64 bytes for the log.
            std::cerr << "sinkhole-live: " << file.string() << ": creative " << TextField(input, "id").substr(0, 64)
                      << " left out: " << creative.error << "\n";
            continue;
        }
        store.PutCreative(creative.record, *info, bytes);
        ++imported;
    }
    std::cout << "sinkhole-live: the feed starts with " << imported << " creatives from " << file.string() << "\n";
    return imported;
}

