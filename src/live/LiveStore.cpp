/*
 * Keeps the live server's data in SQL tables and turns it into the JSON that the game and the
 * console read. Prepare() creates the tables and has to run before the other operations on a new
 * database. Each operation then opens one transaction on the shared Database, runs its statements
 * with bound parameters, and copies what it needs into a local that it returns after the
 * transaction. Rows arrive as optional strings, so small helpers turn them into numbers and text.
 * Days are stored as UTC text computed on insert, and the summary groups and filters by that text.
 */
#include "live/LiveStore.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

using Json = nlohmann::json;

constexpr std::int64_t DAY_MS = 86'400'000;
// A client's clock may be wrong; a record from further than this from the server's time counts on the day
// it arrived.
constexpr std::int64_t TRUSTED_CLOCK_SKEW_MS = 30 * DAY_MS;
// A clear time longer than this was not one sitting.
constexpr std::int64_t LONGEST_CLEAR_MS = 2 * 3'600'000;

// The names are matched exactly by SQL equality, which is case-sensitive, so the capital in
// "No_press" matters. They also serve as the keys of "rateUs" in the summary.
const char* const RATE_US_EVENTS[] = {"ask_opinion_dialog_show", "ask_opinion_dialog_yes_press",
                                      "ask_opinion_dialog_No_press", "rate_dialog_show", "rate_dialog_yes_press",
                                      "rate_dialog_no_press", "rate_dialog_later_press"};

// The id column is the one part that differs between the databases: SQLite numbers an INTEGER
// PRIMARY KEY by itself, while PostgreSQL needs BIGSERIAL. Because every statement says IF NOT
// EXISTS, a table that is already there stays as it is, so a column added here does not reach an
// existing database.
std::string Schema(Database::Kind kind) {
    const std::string id = kind == Database::Kind::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
    return "CREATE TABLE IF NOT EXISTS events (uid TEXT PRIMARY KEY, received_ms BIGINT NOT NULL, "
           "time_ms BIGINT NOT NULL, day TEXT NOT NULL, app TEXT NOT NULL, name TEXT NOT NULL, level BIGINT, "
           "attributes TEXT NOT NULL);"
           "CREATE INDEX IF NOT EXISTS events_by_name ON events(name, day);"
           "CREATE TABLE IF NOT EXISTS progress (id " + id + ", received_ms BIGINT NOT NULL, day TEXT NOT NULL, "
           "game_id TEXT NOT NULL, gaid TEXT NOT NULL, score BIGINT, parameters TEXT NOT NULL);"
           "CREATE INDEX IF NOT EXISTS progress_by_day ON progress(day, gaid);"
           "CREATE TABLE IF NOT EXISTS ad_reports (id " + id + ", received_ms BIGINT NOT NULL, day TEXT NOT NULL, "
           "event TEXT NOT NULL, creative TEXT NOT NULL, ad_unit TEXT NOT NULL, format TEXT NOT NULL, "
           "placement TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS remote_values (key TEXT PRIMARY KEY, value TEXT NOT NULL, "
           "changed_ms BIGINT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS remote_history (id " + id + ", changed_ms BIGINT NOT NULL, key TEXT NOT NULL, "
           "old_value TEXT, new_value TEXT);"
           "CREATE TABLE IF NOT EXISTS creatives (id TEXT PRIMARY KEY, position BIGINT NOT NULL, record TEXT NOT NULL, "
           "picture_type TEXT NOT NULL, picture_extension TEXT NOT NULL, picture TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS server_values (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS console_sessions (id_hash TEXT PRIMARY KEY, csrf TEXT NOT NULL, "
           "expires_ms BIGINT NOT NULL);";
}

// Cuts at every semicolon and drops the semicolon itself. Text after the last one is left out, so
// each statement in the schema must end with a semicolon, and none may contain one inside a
// literal.
std::vector<std::string> Statements(const std::string& script) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t semicolon; (semicolon = script.find(';', start)) != std::string::npos; start = semicolon + 1)
        out.push_back(script.substr(start, semicolon - start));
    return out;
}

// NULL, text that does not start with a number, and a number too large for 64 bits all give 0, so
// a caller cannot tell these from a stored 0.
std::int64_t Integer(const SqlValue& value) {
    if (!value) return 0;
    try {
        return std::stoll(*value);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string Text(const SqlValue& value) {
    return value.value_or(std::string());
}

std::string Number(std::int64_t n) {
    return std::to_string(n);
}

// Expects rows of day and count. A day without rows has no key in the result, so readers must
// supply their own 0.
Json DayCounts(const std::vector<SqlRow>& rows) {
    Json out = Json::object();
    for (const SqlRow& row : rows) out[Text(row[0])] = Integer(row[1]);
    return out;
}

// Takes its own copy because it sorts. With an even number of values it averages the two middle
// ones: for 10, 20, 40, 100 the middle index is 2, so the result is (20 + 40) / 2 = 30. An empty
// list gives 0.
double Median(std::vector<std::int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? static_cast<double>(values[middle])
                                   : (static_cast<double>(values[middle - 1]) + static_cast<double>(values[middle])) / 2;
}

}  // namespace

// Year, month and day stand in that order with leading zeros, so comparing two results as text
// compares the dates; the "day >= $1" filters depend on this. For example, 86400000 ms becomes
// 86400 seconds and gives "1970-01-02".
std::string UtcDay(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

LiveStore::LiveStore(std::shared_ptr<Database> db) : _db(std::move(db)) {}

// Works on a database that already has some or all of the tables, since each statement skips what
// exists.
void LiveStore::Prepare() {
    const std::vector<std::string> statements = Statements(Schema(_db->GetKind()));
    // Several servers may start at once on one PostgreSQL; creating the same table twice at the same moment
    // fails in one of them, which then finds it made and goes on.
    for (int attempt = 0;; ++attempt) {
        try {
            _db->InTransaction([&](Connection& c) {
                for (const std::string& statement : statements) c.Execute(statement);
            });
            return;
        } catch (const DatabaseDown&) {
            // Attempts count from 0, so the third failure in a row goes to the caller. Any other
            // exception leaves at once, without another attempt.
            if (attempt == 2) throw;
        }
    }
}

// The whole batch shares one transaction. A uid that is already stored, or that occurs twice in
// the batch, changes no row and adds nothing to the count, so a client may send the same batch
// again without doubling the figures.
std::int64_t LiveStore::AddEvents(const std::vector<LiveEvent>& events, std::int64_t receivedMs) {
    std::int64_t added = 0;
    _db->InTransaction([&](Connection& c) {
        for (const LiveEvent& e : events) {
            // The window is uneven: up to 30 days back, for events sent late, but just one day
            // ahead. An event stamped two days before arrival counts on its own day; one stamped
            // two days after arrival counts on the arrival day. Either way time_ms keeps the time
            // the event gave, and only the day column changes.
            const bool trusted = e.timeMs > receivedMs - TRUSTED_CLOCK_SKEW_MS && e.timeMs < receivedMs + DAY_MS;
            // A negative level means the event has none and is stored as NULL, which keeps it out
            // of the per-level counts in Summary.
            added += c.Execute(
                "INSERT INTO events(uid, received_ms, time_ms, day, app, name, level, attributes) "
                "VALUES($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (uid) DO NOTHING",
                {e.uid, Number(receivedMs), Number(e.timeMs), UtcDay(trusted ? e.timeMs : receivedMs), e.app, e.name,
                 e.level >= 0 ? SqlValue(Number(e.level)) : std::nullopt, e.attributes});
        }
    });
    return added;
}

// The day comes from the server's receipt time, so no check of the client's clock is needed here.
// A missing score is stored as NULL, which the level queries leave out, yet the report still
// counts towards the players.
void LiveStore::AddProgress(const ProgressReport& r) {
    _db->InTransaction([&](Connection& c) {
        c.Execute("INSERT INTO progress(received_ms, day, game_id, gaid, score, parameters) VALUES($1, $2, $3, $4, $5, $6)",
                  {Number(r.receivedMs), UtcDay(r.receivedMs), r.gameId, r.gaid,
                   r.score ? SqlValue(Number(*r.score)) : std::nullopt, r.parameters});
    });
}

void LiveStore::AddAdReport(const AdReport& r) {
    _db->InTransaction([&](Connection& c) {
        c.Execute("INSERT INTO ad_reports(received_ms, day, event, creative, ad_unit, format, placement) "
                  "VALUES($1, $2, $3, $4, $5, $6, $7)",
                  {Number(r.receivedMs), UtcDay(r.receivedMs), r.event, r.creative, r.adUnit, r.format, r.placement});
    });
}

// All figures are read in one transaction and gathered into a single object. The day list covers
// seven days, while the funnel, rate-us and ad figures cover everything stored.
Json LiveStore::Summary(std::int64_t nowMs) {
    Json out;
    _db->InTransaction([&](Connection& c) {
        std::vector<std::string> days;
        // Runs from the oldest day to the newest, so the front is the lower bound for the queries
        // below. With nowMs on 2027-01-09 the list goes from 2027-01-03 to 2027-01-09.
        for (int back = 6; back >= 0; --back) days.push_back(UtcDay(nowMs - back * DAY_MS));
        const std::string first = days.front();
        Json players = DayCounts(c.Query(
            "SELECT day, COUNT(DISTINCT gaid) FROM progress WHERE day >= $1 GROUP BY day", {first}));
        Json sessions = DayCounts(c.Query(
            "SELECT day, COUNT(*) FROM events WHERE name = 'engine_session_start' AND day >= $1 GROUP BY day", {first}));
        Json daily = Json::array();
        // Walks the list of days rather than the query results, so a day without reports still
        // appears, with zeros.
        for (const std::string& day : days)
            daily.push_back({{"day", day}, {"players", players.value(day, 0)}, {"sessions", sessions.value(day, 0)}});
        out["days"] = daily;
        // Counted anew rather than summed from the days: a player seen on three days is one player
        // here but adds one to each of those three days.
        out["playersSevenDays"] =
            FirstInteger(c.Query("SELECT COUNT(DISTINCT gaid) FROM progress WHERE day >= $1", {first}));
        out["playersAllTime"] = FirstInteger(c.Query("SELECT COUNT(DISTINCT gaid) FROM progress"));

        // A progress report after a level carries the number of the level the player goes on to, so a
        // player who reported n reached n and cleared n - 1; every player seen reached the first level.
        std::map<std::int64_t, Json> levels;
        // One row feeds two levels. If 40 players reported score 3, level 3 gets reached = 40 and
        // level 2 gets cleared = 40. Starting at score 2 keeps the cleared level at 1 or above.
        for (const SqlRow& row : c.Query("SELECT score, COUNT(DISTINCT gaid) FROM progress WHERE score >= 2 GROUP BY score")) {
            const std::int64_t reached = Integer(row[0]);
            levels[reached]["reached"] = Integer(row[1]);
            levels[reached - 1]["cleared"] = Integer(row[1]);
        }
        // Level 1 takes its reached figure from all players, since the query above starts at 2.
        // The condition keeps an empty store from showing a funnel with a lone level 1.
        if (!levels.empty() || out["playersAllTime"].get<std::int64_t>() > 0)
            levels[1]["reached"] = out["playersAllTime"];
        // Counts events, not players, so one player finishing a level twice adds two. It may also
        // create levels that no progress report mentioned; their other figures become 0 in the
        // funnel.
        for (const SqlRow& row :
             c.Query("SELECT level, COUNT(*) FROM events WHERE name = 'level_complete' AND level IS NOT NULL GROUP BY level"))
            levels[Integer(row[0])]["completeEvents"] = Integer(row[1]);
        // The time between reaching a level and reaching the next, per player, the first time.
        std::map<std::int64_t, std::vector<std::int64_t>> clearTimes;
        // Each side of the join holds a player's first report of each score, and the pair is score
        // n with n + 1. If level 4 was first reported at 10:00:00 and level 5 at 10:03:00, level 4
        // gets 180000 ms. A player's highest level has no partner and gives no time.
        for (const SqlRow& row : c.Query(
                 "SELECT a.score, b.t - a.t FROM "
                 "(SELECT gaid, score, MIN(received_ms) AS t FROM progress WHERE score IS NOT NULL GROUP BY gaid, score) a "
                 "JOIN (SELECT gaid, score, MIN(received_ms) AS t FROM progress WHERE score IS NOT NULL GROUP BY gaid, score) b "
                 "ON a.gaid = b.gaid AND b.score = a.score + 1")) {
            const std::int64_t ms = Integer(row[1]);
            // Drops pairs where the next level was reported first or at the same moment, and gaps
            // of two hours or more.
            if (ms > 0 && ms < LONGEST_CLEAR_MS) clearTimes[Integer(row[0])].push_back(ms);
        }
        Json funnel = Json::array();
        // The map is ordered by level, so the funnel comes out in ascending order. Every entry was
        // made by setting a named figure, so each is a JSON object, which value() requires.
        for (auto& [level, figures] : levels) {
            if (level < 1) continue;
            // find() is used so that a level without times is told apart: its median becomes null
            // rather than 0 seconds.
            auto times = clearTimes.find(level);
            funnel.push_back({{"level", level},
                              {"reached", figures.value("reached", 0)},
                              {"cleared", figures.value("cleared", 0)},
                              {"completeEvents", figures.value("completeEvents", 0)},
                              {"medianClearSeconds",
                               times == clearTimes.end() ? Json(nullptr) : Json(Median(times->second) / 1000.0)}});
        }
        out["funnel"] = funnel;

        Json rate = Json::object();
        for (const char* name : RATE_US_EVENTS)
            rate[name] = FirstInteger(c.Query("SELECT COUNT(*) FROM events WHERE name = $1", {std::string(name)}));
        out["rateUs"] = rate;

        Json ads = Json::object();
        // Every known format starts with zeros, so the console gets all three even before the
        // first report, and the revive figure below has something to read.
        for (const char* format : {"banner", "interstitial", "rewarded"}) ads[format] = {{"shown", 0}, {"clicked", 0}};
        for (const SqlRow& row : c.Query("SELECT format, event, COUNT(*) FROM ad_reports GROUP BY format, event")) {
            const std::string format = Text(row[0]);
            // A format outside the three above is left out of the totals; its rows stay in the
            // table.
            if (!ads.contains(format)) continue;
            ads[format][Text(row[1]) == "click" ? "clicked" : "shown"] = Integer(row[2]);
        }
        out["ads"] = ads;
        // The only rewarded ad the game shows is the one that buys a revive.
        out["revives"] = ads["rewarded"]["shown"];
        out["eventsStored"] = FirstInteger(c.Query("SELECT COUNT(*) FROM events"));
    });
    return out;
}

// Sorted by the time the event itself gives, not by its arrival. The uid settles ties, so events
// with equal times keep a steady order between calls.
Json LiveStore::RecentEvents(size_t limit) {
    Json out = Json::array();
    _db->InTransaction([&](Connection& c) {
        for (const SqlRow& row : c.Query(
                 "SELECT uid, time_ms, app, name, attributes FROM events ORDER BY time_ms DESC, uid LIMIT $1",
                 {Number(static_cast<std::int64_t>(limit))}))
            out.push_back({{"uid", Text(row[0])},
                           {"timeMs", Integer(row[1])},
                           {"app", Text(row[2])},
                           {"name", Text(row[3])},
                           {"attributes", Json::parse(Text(row[4]), nullptr, false)}});
    });
    return out;
}

// Values are stored as JSON text and parsed back, so numbers, strings and objects return with
// their types. The parse is told not to throw, so one unreadable value does not stop the others
// from being returned.
Json LiveStore::RemoteValues() {
    Json out = Json::object();
    _db->InTransaction([&](Connection& c) {
        for (const SqlRow& row : c.Query("SELECT key, value FROM remote_values ORDER BY key"))
            out[Text(row[0])] = Json::parse(Text(row[1]), nullptr, false);
    });
    return out;
}

// No value at all removes the key, so the game falls back to its default; a JSON null is a value
// like any other and is stored as the text "null". The change and its history row share one
// transaction, so neither is kept without the other.
void LiveStore::SetRemoteValue(const std::string& key, const std::optional<Json>& value, std::int64_t nowMs) {
    _db->InTransaction([&](Connection& c) {
        std::vector<SqlRow> old = c.Query("SELECT value FROM remote_values WHERE key = $1", {key});
        SqlValue oldText = old.empty() ? std::nullopt : old.front()[0];
        SqlValue newText = value ? SqlValue(value->dump()) : std::nullopt;
        // Setting the value already stored, or removing a key that is not set, ends here without a
        // history row or a new change time. Going from 5 to 7 records "5" and "7"; setting 7 again
        // records nothing.
        if (oldText == newText) return;
        if (value)
            c.Execute("INSERT INTO remote_values(key, value, changed_ms) VALUES($1, $2, $3) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value, changed_ms = excluded.changed_ms",
                      {key, newText, Number(nowMs)});
        else
            c.Execute("DELETE FROM remote_values WHERE key = $1", {key});
        c.Execute("INSERT INTO remote_history(changed_ms, key, old_value, new_value) VALUES($1, $2, $3, $4)",
                  {Number(nowMs), key, oldText, newText});
    });
}

// Ordered by id rather than by time, so changes within the same millisecond still come newest
// first. A null for "old" means the key was not set before, and a null for "new" that it was
// removed, though a stored JSON null looks the same.
Json LiveStore::RemoteHistory(size_t limit) {
    Json out = Json::array();
    _db->InTransaction([&](Connection& c) {
        for (const SqlRow& row : c.Query(
                 "SELECT changed_ms, key, old_value, new_value FROM remote_history ORDER BY id DESC LIMIT $1",
                 {Number(static_cast<std::int64_t>(limit))})) {
            auto value = [](const SqlValue& v) { return v ? Json::parse(*v, nullptr, false) : Json(nullptr); };
            out.push_back({{"changedMs", Integer(row[0])}, {"key", Text(row[1])}, {"old", value(row[2])},
                           {"new", value(row[3])}});
        }
    });
    return out;
}

Json LiveStore::FeedCreatives() {
    Json out = Json::array();
    _db->InTransaction([&](Connection& c) {
        for (const SqlRow& row : c.Query("SELECT id, record, picture_extension FROM creatives ORDER BY position, id")) {
            Json record = Json::parse(Text(row[1]), nullptr, false);
            // Text that fails to parse gives a discarded value, which is not an object, so such a
            // record is left out of the feed instead of breaking it.
            if (!record.is_object()) continue;
            // Replaces any "picture" the record itself carries. The last part of this path must
            // stay in the form that Picture() takes apart: id, dot, extension.
            record["picture"] = "pictures/" + Text(row[0]) + "." + Text(row[2]);
            out.push_back(std::move(record));
        }
    });
    return out;
}

// The record must have a string "id"; otherwise this throws before the transaction starts and
// nothing is stored. The picture is kept as Base64 because its column is text, and Picture()
// decodes it again.
void LiveStore::PutCreative(const Json& record, const PictureInfo& info, const std::string& picture) {
    const std::string id = record.at("id").get<std::string>();
    _db->InTransaction([&](Connection& c) {
        // A new creative goes to the end of the feed, and the first one gets position 1. When the
        // id exists already, the update leaves position out, so this number goes unused and the
        // creative stays where it was.
        const std::int64_t next = FirstInteger(c.Query("SELECT COALESCE(MAX(position), 0) + 1 FROM creatives"));
        c.Execute("INSERT INTO creatives(id, position, record, picture_type, picture_extension, picture) "
                  "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO UPDATE SET record = excluded.record, "
                  "picture_type = excluded.picture_type, picture_extension = excluded.picture_extension, "
                  "picture = excluded.picture",
                  {id, Number(next), record.dump(), info.contentType, info.extension, EncodeBase64(picture)});
    });
}

// Gives false when no creative has this id. The picture is in the same row, so it goes too.
bool LiveStore::DeleteCreative(const std::string& id) {
    std::int64_t deleted = 0;
    _db->InTransaction([&](Connection& c) { deleted = c.Execute("DELETE FROM creatives WHERE id = $1", {id}); });
    return deleted > 0;
}

std::optional<StoredPicture> LiveStore::Picture(const std::string& fileName) {
    // Splits at the last dot, so an id may contain dots: "spring.v2.png" gives the id "spring.v2"
    // and the extension "png". A name without a dot cannot match and costs no query.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::optional<StoredPicture> out;
    _db->InTransaction([&](Connection& c) {
        // The extension has to match the stored one as well. Once a creative's picture is replaced
        // by one with another extension, its old file name finds nothing.
        std::vector<SqlRow> rows =
            c.Query("SELECT picture_type, picture FROM creatives WHERE id = $1 AND picture_extension = $2",
                    {fileName.substr(0, dot), fileName.substr(dot + 1)});
        if (rows.empty()) return;
        std::optional<std::string> bytes = DecodeBase64(Text(rows.front()[1]));
        if (bytes) out = StoredPicture{Text(rows.front()[0]), std::move(*bytes)};
    });
    return out;
}

// An empty result means no token has been set yet, which is the state SetTokenHashIfNone() waits
// for.
std::optional<std::string> LiveStore::TokenHash() {
    std::optional<std::string> out;
    _db->InTransaction([&](Connection& c) {
        std::vector<SqlRow> rows = c.Query("SELECT value FROM server_values WHERE name = 'operator_token_sha256'");
        if (!rows.empty()) out = Text(rows.front()[0]);
    });
    return out;
}

// The database decides who is first: if two servers starting together both try, the name's primary
// key lets one row in. The caller that gets false must not present its own token as the valid one.
bool LiveStore::SetTokenHashIfNone(const std::string& hash) {
    std::int64_t added = 0;
    _db->InTransaction([&](Connection& c) {
        added = c.Execute("INSERT INTO server_values(name, value) VALUES('operator_token_sha256', $1) "
                          "ON CONFLICT (name) DO NOTHING",
                          {hash});
    });
    return added > 0;
}

// Works whether or not a hash is stored. Both steps share a transaction, so the new hash cannot
// take effect while the old sessions remain.
void LiveStore::ReplaceTokenHash(const std::string& hash) {
    _db->InTransaction([&](Connection& c) {
        c.Execute("INSERT INTO server_values(name, value) VALUES('operator_token_sha256', $1) "
                  "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
                  {hash});
        // A new token signs everybody out.
        c.Execute("DELETE FROM console_sessions");
    });
}

// Each sign-in also clears out expired sessions, which keeps the table from growing without end.
// The insert has no conflict clause, so an idHash that is already present makes it fail.
void LiveStore::AddSession(const std::string& idHash, const std::string& csrf, std::int64_t expiresMs) {
    _db->InTransaction([&](Connection& c) {
        c.Execute("DELETE FROM console_sessions WHERE expires_ms < $1", {Number(NowMs())});
        c.Execute("INSERT INTO console_sessions(id_hash, csrf, expires_ms) VALUES($1, $2, $3)",
                  {idHash, csrf, Number(expiresMs)});
    });
}

// Unknown and expired sessions both give an empty result. A session whose expiry equals nowMs
// already counts as expired, even if its row has not been cleared yet.
std::optional<std::string> LiveStore::SessionCsrf(const std::string& idHash, std::int64_t nowMs) {
    std::optional<std::string> out;
    _db->InTransaction([&](Connection& c) {
        std::vector<SqlRow> rows = c.Query("SELECT csrf FROM console_sessions WHERE id_hash = $1 AND expires_ms > $2",
                                           {idHash, Number(nowMs)});
        if (!rows.empty()) out = Text(rows.front()[0]);
    });
    return out;
}

// An unknown hash removes nothing and is not an error, so signing out twice does no harm.
void LiveStore::DeleteSession(const std::string& idHash) {
    _db->InTransaction([&](Connection& c) { c.Execute("DELETE FROM console_sessions WHERE id_hash = $1", {idHash}); });
}
