#pragma once
// Everything the server keeps, over either database: events, progress reports, ad reports, the remote
// configuration with its history, the house-ads feed, the operator's token and console sessions.
// Each operation is one transaction; each throws DatabaseDown when the database is not there.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/Database.h"
#include "live/FeedCreative.h"
#include "live/OtlpLogs.h"

struct ProgressReport {
    std::int64_t receivedMs = 0;
    std::string gameId;
    std::string gaid;
    std::optional<std::int64_t> score;
    std::string parameters;  // every query parameter, as a JSON object
};

struct AdReport {
    std::int64_t receivedMs = 0;
    std::string event;  // impression or click
    std::string creative;
    std::string adUnit;
    std::string format;
    std::string placement;
};

struct StoredPicture {
    std::string contentType;
    std::string bytes;
};

// "2027-01-03" for a time in milliseconds since 1970, UTC.
std::string UtcDay(std::int64_t ms);
std::int64_t NowMs();

class LiveStore {
public:
    explicit LiveStore(std::shared_ptr<Database> db);
    // Creates the tables that are missing; safe for several servers starting on one database.
    void Prepare();
    Database& Db() { return *_db; }

    // Stores each event once by its uid; gives how many were new.
    std::int64_t AddEvents(const std::vector<LiveEvent>& events, std::int64_t receivedMs);
    void AddProgress(const ProgressReport& report);
    void AddAdReport(const AdReport& report);

    // The console's figures, the newest of its seven days (UTC) being the one of `nowMs`.
    nlohmann::json Summary(std::int64_t nowMs);
    // The newest events, newest first.
    nlohmann::json RecentEvents(size_t limit);

    // Set values only (the game has its defaults for the others), as the game fetches them.
    nlohmann::json RemoteValues();
    void SetRemoteValue(const std::string& key, const std::optional<nlohmann::json>& value, std::int64_t nowMs);
    nlohmann::json RemoteHistory(size_t limit);

    nlohmann::json FeedCreatives();  // in the feed's order, each with its picture path
    // Adds or replaces the creative with the record's id; a creative keeps its place when replaced.
    // The picture was checked (InspectPicture) and `info` says what it is.
    void PutCreative(const nlohmann::json& record, const PictureInfo& info, const std::string& picture);
    bool DeleteCreative(const std::string& id);
    std::optional<StoredPicture> Picture(const std::string& fileName);

    // The operator token's hash; set only when none is stored yet (true then).
    std::optional<std::string> TokenHash();
    bool SetTokenHashIfNone(const std::string& hash);
    void ReplaceTokenHash(const std::string& hash);

    void AddSession(const std::string& idHash, const std::string& csrf, std::int64_t expiresMs);
    // The session's CSRF token, when the session is known and not expired.
    std::optional<std::string> SessionCsrf(const std::string& idHash, std::int64_t nowMs);
    void DeleteSession(const std::string& idHash);

private:
    std::shared_ptr<Database> _db;
};
