/*
 * Answers the game's requests (logs, progress, remote values, ads) and the operator console's over
 * httplib. The constructor sets the limits and registers the routes; Bind() comes next, then
 * Run(), which blocks until another thread calls Stop(). Handlers run on several pool threads at
 * once and share the store and two rate limiters. They check a request before touching the store,
 * and a DatabaseDown thrown there reaches the exception handler and becomes a 503. Console data
 * needs a session cookie, and changes also need that session's CSRF token.
 */
#include "live/LiveServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>

#include "live/ConsolePage.h"
#include "live/Crypto.h"
#include "live/FeedCreative.h"
#include "live/LiveStore.h"
#include "live/OtlpLogs.h"
#include "live/RateLimiter.h"
#include "live/RemoteKeys.h"

namespace {

using Json = nlohmann::json;
using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

constexpr const char* SESSION_COOKIE = "sinkhole_live_session";
// Twelve hours, 43,200,000 ms. Sign-in uses it both for the stored session and, divided by 1000,
// for the cookie.
constexpr std::int64_t SESSION_MS = 12 * 3'600'000;
constexpr size_t MAX_QUERY_PARAMETERS = 32;
// Compared with size(), so it counts bytes, not characters.
constexpr size_t MAX_QUERY_TEXT = 256;

void Log(const std::string& line) {
    std::cerr << "sinkhole-live: " << line << std::endl;
}

void SendJson(Response& res, int status, const Json& body) {
    res.status = status;
    // dump() would throw on invalid UTF-8 inside a string; the replace handler puts a substitute
    // character there, and the answer still goes out.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void SendError(Response& res, int status, const std::string& message) {
    SendJson(res, status, {{"error", message}});
}

// Reads the body (httplib has already undone a gzip or deflate encoding) up to `limit` bytes; false, with
// the answer set, when it is larger.
bool ReadBody(const ContentReader& reader, Response& res, size_t limit, std::string& body) {
    bool tooLarge = false;
    reader([&](const char* data, size_t size) {
        // Tested before the append, so the kept text stays within the limit however far a
        // compressed body unpacks. Returning false stops the reader.
        if (body.size() + size > limit) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    if (tooLarge) {
        SendError(res, 413, "the body is larger than " + std::to_string(limit) + " bytes");
        return false;
    }
    return true;
}

bool IsJsonContent(const Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // A prefix test, so that "application/json; charset=utf-8" is taken too.
    return type.starts_with("application/json");
}

bool Printable(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Splits the header at semicolons and gives the first match, or an empty text. With "a=1; sid=xyz"
// and the name "sid", the second part starts at 4, loses its space and gives "xyz".
std::string CookieValue(const Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string_view part(header.data() + at, end - at);
        while (part.starts_with(' ')) part.remove_prefix(1);
        // The '=' must follow the name directly, or a cookie whose name merely begins with the
        // wanted one would match.
        if (part.starts_with(name) && part.size() > name.size() && part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

// A change must come from a page of this server: the browser names the page's origin, and it must be the
// address the request was sent to.
bool SameOrigin(const Request& req) {
    const std::string origin = req.get_header_value("Origin");
    if (origin.empty()) return true;  // not a browser's cross-site request; the CSRF token still decides
    const std::string host = req.get_header_value("Host");
    return origin == "http://" + host || origin == "https://" + host;
}

// A creative replaced keeps its place; a new one needs room under the game's limit.
bool FeedHasRoom(const Json& creatives, const Json& id) {
    // Only a full feed needs the search. At 100 creatives, saving an id already in the list still
    // passes, since the count does not grow.
    if (creatives.size() < MAX_FEED_CREATIVES) return true;
    for (const Json& creative : creatives)
        if (creative["id"] == id) return true;
    return false;
}

}  // namespace

// The limiters are built from _options, not from `options`, which has been moved from by then.
// Members are initialised in the order the class declares them, so _options must stay declared
// before _limiter.
LiveServer::LiveServer(LiveStore& store, LiveServerOptions options)
    : _store(store),
      _options(std::move(options)),
      _http(std::make_unique<httplib::Server>()),
      _limiter(std::make_unique<RateLimiter>(_options.requestsPerSecond, _options.requestsPerSecond * 2)),
      _signInLimiter(std::make_unique<RateLimiter>(0.2, 5)) {
    // At least one worker, even when the option is 0 or negative; a negative number would become a
    // huge size_t in the cast.
    const int threads = std::max(1, _options.threads);
    // httplib calls this when it starts listening, and owns and deletes the pool it gets.
    _http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // A ceiling for the whole server; ReadBody then holds each route to its own limit, counted on
    // the decoded bytes.
    _http->set_payload_max_length(MAX_WIRE_BODY);
    // An answer goes out in two writes (head, then body): without this the body waits for the client's
    // delayed acknowledgement of the head, some 40 ms each time.
    _http->set_tcp_nodelay(true);
    _http->set_read_timeout(10);
    _http->set_write_timeout(10);
    _http->set_keep_alive_max_count(1000);
    // Receives whatever a handler throws, so handlers need no try block around store calls.
    // DatabaseDown must be caught first, because it is a std::exception as well. The details go to
    // the log, and the client gets a fixed text.
    _http->set_exception_handler([](const Request& req, Response& res, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseDown& down) {
            Log(std::string("the database is not available (") + down.what() + "): " + req.method + " " + req.path +
                " answered 503");
            res.set_header("Retry-After", "5");
            SendError(res, 503, "the database is not available; try again later");
        } catch (const std::exception& other) {
            Log(std::string("a request failed: ") + other.what());
            SendError(res, 500, "the server failed");
        }
    });
    Routes();
    ConsoleRoutes();
}

LiveServer::~LiveServer() = default;

// `error` must be empty on entry, since its being empty is the result. With port 0 the system
// picks a free port, and _port then holds the one really taken.
bool LiveServer::Bind(std::string& error) {
    if (_options.port == 0) {
        _port = _http->bind_to_any_port(_options.host);
        if (_port <= 0) error = "cannot listen on " + _options.host;
    } else if (_http->bind_to_port(_options.host, _options.port)) {
        _port = _options.port;
    } else {
        error = "cannot listen on " + _options.host + ":" + std::to_string(_options.port);
    }
    return error.empty();
}

void LiveServer::Run() {
    // A stop requested before this point skips listening altogether. _finished is set either way,
    // which is what lets Stop() return.
    if (!_stopRequested) _http->listen_after_bind();
    _finished = true;
}

void LiveServer::Stop() {
    // The listener only stops once it runs: a stop that comes first (a signal at start, a test that ends
    // at once) is repeated until Run() has returned.
    _stopRequested = true;
    // Blocks until Run() is through, so it must not be called on the thread that is to execute
    // Run(), and Run() must be called at some time for the loop to end.
    while (!_finished) {
        _http->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Handlers that take a ContentReader are called before the body is read, so the rate limit and the
// content type are settled first and a refused request costs little.
void LiveServer::Routes() {
    // Copied into each handler, because this local is gone once Routes() returns while the
    // handlers live as long as _http. The key is the peer's address, so clients behind one proxy
    // count as one.
    auto limited = [this](const Request& req, Response& res) {
        if (_limiter->Allow(req.remote_addr)) return true;
        res.set_header("Retry-After", "1");
        SendError(res, 429, "too many requests from this address");
        return false;
    };

    // Uses neither the limiter nor the store, so it answers even while the database is down.
    _http->Get("/health", [](const Request&, Response& res) { res.set_content("ok\n", "text/plain"); });

    _http->Post("/v1/logs", [this, limited](const Request& req, Response& res, const ContentReader& reader) {
        if (!limited(req, res)) return;
        if (!IsJsonContent(req)) {
            SendJson(res, 415, {{"code", 3}, {"message", "only OTLP/HTTP with JSON (application/json) is taken"}});
            return;
        }
        std::string body;
        if (!ReadBody(reader, res, MAX_LOGS_BODY, body)) return;
        // One reading of the clock serves both the parsing and the storing of the batch.
        const std::int64_t now = NowMs();
        ParsedLogs parsed = ParseOtlpLogs(body, now);
        if (!parsed.error.empty()) {
            SendJson(res, 400, {{"code", 3}, {"message", parsed.error}});
            return;
        }
        const std::int64_t added = _store.AddEvents(parsed.events, now);
        // With 10 records parsed and 7 added, 3 were repeats.
        const std::int64_t repeated = static_cast<std::int64_t>(parsed.events.size()) - added;
        // Records already stored were delivered before (the sender did not hear the answer): they count
        // once, and the sender is told so without being asked to send them again.
        Json answer = Json::object();
        // Without repeats the answer stays an empty object, OTLP's plain success. The "0" is a
        // string because OTLP's JSON writes 64-bit integers that way.
        if (repeated > 0)
            answer["partialSuccess"] = {{"rejectedLogRecords", "0"},
                                        {"errorMessage", std::to_string(repeated) + " log records were already stored"}};
        SendJson(res, 200, answer);
    });

    _http->Get("/stats/progress", [this, limited](const Request& req, Response& res) {
        if (!limited(req, res)) return;
        if (req.params.size() > MAX_QUERY_PARAMETERS) return SendError(res, 400, "too many parameters");
        ProgressReport report;
        report.receivedMs = NowMs();
        Json parameters = Json::object();
        // Names the server does not know are kept as well: the whole set is stored as JSON text
        // next to the fields picked out below.
        for (const auto& [name, value] : req.params) {
            if (name.empty() || name.size() > 64 || value.size() > MAX_QUERY_TEXT || !Printable(name) ||
                !Printable(value))
                return SendError(res, 400, "parameters are names of up to 64 and values of up to 256 printable characters");
            // A query may repeat a name, and the assignment below would silently keep only the
            // last value.
            if (parameters.contains(name)) return SendError(res, 400, "the parameter " + name + " is given twice");
            parameters[name] = value;
        }
        // Every value in `parameters` is a string, so value() with a text default cannot meet a
        // wrong type here.
        report.gameId = parameters.value("game_id", "");
        report.gaid = parameters.value("gaid", "");
        if (report.gameId.empty() || report.gaid.empty())
            return SendError(res, 400, "a progress report needs game_id and gaid");
        if (parameters.contains("score")) {
            try {
                size_t used = 0;
                const std::string text = parameters["score"];
                report.score = std::stoll(text, &used);
                // stoll stops at the first character it cannot use: "12abc" gives 12 with `used` 2
                // against a size of 5, and is refused. Empty or overflowing text throws by itself
                // and ends in the same 400.
                if (used != text.size()) throw std::invalid_argument("score");
            } catch (const std::exception&) {
                return SendError(res, 400, "score must be an integer");
            }
        }
        report.parameters = parameters.dump();
        _store.AddProgress(report);
        res.set_content("ok\n", "text/plain");
    });

    _http->Get("/remote-config", [this, limited](const Request& req, Response& res) {
        if (!limited(req, res)) return;
        // Keeps caches from answering with old values after the operator has changed one.
        res.set_header("Cache-Control", "no-store");
        SendJson(res, 200, _store.RemoteValues());
    });

    _http->Get("/ads/house.json", [this, limited](const Request& req, Response& res) {
        if (!limited(req, res)) return;
        Json creatives = _store.FeedCreatives();
        if (creatives.empty()) {
            // An empty feed is answered without a body, not with an empty list.
            res.status = 204;  // no fill
            return;
        }
        SendJson(res, 200, {{"creatives", creatives}});
    });

    _http->Get(R"(/ads/pictures/([A-Za-z0-9_-]+\.(png|jpg)))", [this, limited](const Request& req, Response& res) {
        if (!limited(req, res)) return;
        // matches[1] is the whole file name with its extension. The route's pattern allows no
        // slash and just one dot, so names with folders in them do not get here.
        std::optional<StoredPicture> picture = _store.Picture(req.matches[1]);
        if (!picture) return SendError(res, 404, "no such picture");
        // A cache may go on showing a picture for five minutes after it was replaced under the
        // same name.
        res.set_header("Cache-Control", "public, max-age=300");
        res.set_content(std::move(picture->bytes), picture->contentType.c_str());
    });

    // Makes the handler for one kind of report. The path fixes the event and the body must name
    // the same one, so a "click" posted to /ads/impression gets a 400. The inner lambda copies
    // `event`, as the text passed in does not outlive the registration.
    auto adReport = [this, limited](const std::string& event) {
        return [this, limited, event](const Request& req, Response& res, const ContentReader& reader) {
            if (!limited(req, res)) return;
            if (!IsJsonContent(req)) return SendError(res, 415, "a report is JSON (application/json)");
            std::string body;
            if (!ReadBody(reader, res, MAX_REPORT_BODY, body)) return;
            Json json = Json::parse(body, nullptr, false);
            // Nothing for a field that is missing, not a string, too long in bytes or unprintable.
            // Malformed JSON is not an object either, so all required fields come out empty and
            // the 400 below follows.
            auto text = [&](const char* field, size_t most) -> std::optional<std::string> {
                if (!json.is_object()) return std::nullopt;
                auto found = json.find(field);
                if (found == json.end() || !found->is_string()) return std::nullopt;
                std::string value = found->get<std::string>();
                if (value.size() > most || !Printable(value)) return std::nullopt;
                return value;
            };
            AdReport report;
            report.receivedMs = NowMs();
            auto said = text("event", 16);
            auto creative = text("creative", 64);
            auto unit = text("adUnit", 64);
            auto format = text("format", 16);
            // Only the placement may be left out, which gives an empty text. One that is present
            // but breaks the rules gives nothing and is refused like the others.
            auto placement = json.is_object() && json.contains("placement") ? text("placement", 128) : std::string();
            if (!said || *said != event || !creative || creative->empty() || !unit || !format || !placement ||
                (*format != "banner" && *format != "interstitial" && *format != "rewarded"))
                return SendError(res, 400,
                                 "a report is {\"event\": \"" + event +
                                     "\", \"creative\", \"adUnit\", \"format\" (banner, interstitial or rewarded), "
                                     "\"placement\"}");
            report.event = event;
            report.creative = *creative;
            report.adUnit = *unit;
            report.format = *format;
            report.placement = *placement;
            _store.AddAdReport(report);
            res.status = 204;
        };
    };
    _http->Post("/ads/impression", adReport("impression"));
    _http->Post("/ads/click", adReport("click"));

    _http->Get("/", [](const Request&, Response& res) { res.set_redirect("/console"); });
}

// The shared lambdas below build on each other: `session` checks the cookie, `changeAllowed` adds
// the origin and token checks, and `jsonBody` reads the input. Each sets the error answer itself,
// so a handler just returns when one fails.
void LiveServer::ConsoleRoutes() {
    auto pageHeaders = [](Response& res) {
        // Everything is forbidden unless listed, and inline scripts and styles are not listed: new
        // ones belong in console.js and console.css or the browser will ignore them. Pictures may
        // also come from data: and blob: addresses.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
                       "connect-src 'self'; frame-ancestors 'none'; form-action 'self'; base-uri 'none'");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
    };
    // Needs no session, since an operator has to load the page before signing in; the data comes
    // from the API routes, which do check.
    _http->Get("/console", [pageHeaders](const Request&, Response& res) {
        pageHeaders(res);
        res.set_content(std::string(CONSOLE_HTML), "text/html; charset=utf-8");
    });
    _http->Get("/console/console.js", [pageHeaders](const Request&, Response& res) {
        pageHeaders(res);
        res.set_content(std::string(CONSOLE_JS), "text/javascript; charset=utf-8");
    });
    _http->Get("/console/console.css", [pageHeaders](const Request&, Response& res) {
        pageHeaders(res);
        res.set_content(std::string(CONSOLE_CSS), "text/css; charset=utf-8");
    });

    // The session of a signed-in operator: its CSRF token, or nothing (and the answer is 401).
    auto session = [this](const Request& req, Response& res) -> std::optional<std::string> {
        // Set before the outcome is known, so a 401 is not cached either.
        res.set_header("Cache-Control", "no-store");
        const std::string cookie = CookieValue(req, SESSION_COOKIE);
        std::optional<std::string> csrf;
        // The store knows a session by the SHA-256 of its id, so the cookie is hashed before the
        // lookup. Ids given out at sign-in are 64 characters, well inside the length limit.
        if (!cookie.empty() && cookie.size() <= 128) csrf = _store.SessionCsrf(Sha256Hex(cookie), NowMs());
        if (!csrf) SendError(res, 401, "sign in first");
        return csrf;
    };
    // A change also needs the session's CSRF token in a header, which no other site's page can read or set.
    auto changeAllowed = [session](const Request& req, Response& res) {
        // On failure session() has already written the 401.
        std::optional<std::string> csrf = session(req, res);
        if (!csrf) return false;
        // A missing header reads as an empty text, whose length differs from the token's, so it
        // ends in the 403 too.
        if (!SameOrigin(req) || !ConstantTimeEquals(req.get_header_value("X-CSRF-Token"), *csrf)) {
            SendError(res, 403, "the request lacks this session's CSRF token or comes from another site");
            return false;
        }
        return true;
    };
    // When this returns true, `json` is an object, and handlers rely on that: value() throws on
    // anything else.
    auto jsonBody = [](const Request& req, Response& res, const ContentReader& reader, Json& json) {
        if (!IsJsonContent(req)) {
            SendError(res, 415, "the console sends JSON (application/json)");
            return false;
        }
        std::string body;
        if (!ReadBody(reader, res, MAX_CONSOLE_BODY, body)) return false;
        json = Json::parse(body, nullptr, false);
        if (!json.is_object()) {
            SendError(res, 400, "the body is not a JSON object");
            return false;
        }
        return true;
    };

    _http->Post("/console/api/sign-in", [this, jsonBody](const Request& req, Response& res, const ContentReader& reader) {
        res.set_header("Cache-Control", "no-store");
        // No session exists yet and so no CSRF token; the origin is what can be checked here.
        if (!SameOrigin(req)) return SendError(res, 403, "sign in from this server's own page");
        Json json;
        if (!jsonBody(req, res, reader, json)) return;
        const std::string token = json.value("token", "");
        // With no hash stored, no token can match and each attempt is refused below.
        std::optional<std::string> stored = _store.TokenHash();
        // Both sides are SHA-256 digests of the same length, compared in constant time.
        if (token.empty() || token.size() > 256 || !stored || !ConstantTimeEquals(Sha256Hex(token), *stored)) {
            // Asked only after a failed attempt, so a correct token does not use up the address's
            // allowance.
            if (!_signInLimiter->Allow(req.remote_addr)) {
                res.set_header("Retry-After", "5");
                return SendError(res, 429, "too many failed sign-ins from this address; wait a little");
            }
            return SendError(res, 401, "that is not the operator token");
        }
        // Two independent values of 64 digits each. The id goes into an HttpOnly cookie that
        // scripts cannot read; the CSRF token goes into the answer, for the page to send back as a
        // header.
        const std::string id = RandomHex(32);
        const std::string csrf = RandomHex(32);
        // Stored before the cookie is set: if the store throws, the browser does not get a cookie
        // for a session that was never saved.
        _store.AddSession(Sha256Hex(id), csrf, NowMs() + SESSION_MS);
        // Max-Age is in seconds, here 43200, so the cookie ends with the stored session.
        // SameSite=Strict keeps browsers from sending it with requests made by other sites.
        res.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=" + id +
                                         "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                         std::to_string(SESSION_MS / 1000));
        SendJson(res, 200, {{"csrf", csrf}});
    });

    _http->Post("/console/api/sign-out", [this, changeAllowed](const Request& req, Response& res, const ContentReader&) {
        if (!changeAllowed(req, res)) return;
        // changeAllowed has just found a session under this same hash, so the cookie is present
        // and names it.
        _store.DeleteSession(Sha256Hex(CookieValue(req, SESSION_COOKIE)));
        // Name and path must be the same as at sign-in, or the browser would keep the old cookie;
        // Max-Age=0 makes it drop this one.
        res.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        SendJson(res, 200, Json::object());
    });

    _http->Get("/console/api/session", [session](const Request& req, Response& res) {
        // Lets a reloaded page get its CSRF token back, since its script cannot read the cookie.
        // Without a session the 401 is already written.
        if (std::optional<std::string> csrf = session(req, res)) SendJson(res, 200, {{"csrf", *csrf}});
    });

    _http->Get("/console/api/summary", [this, session](const Request& req, Response& res) {
        if (session(req, res)) SendJson(res, 200, _store.Summary(NowMs()));
    });

    _http->Get("/console/api/events", [this, session](const Request& req, Response& res) {
        if (session(req, res)) SendJson(res, 200, _store.RecentEvents(50));
    });

    _http->Get("/console/api/remote", [this, session](const Request& req, Response& res) {
        if (!session(req, res)) return;
        // Lists all keys of GameRemoteKeys(), whether or not the store holds a value for them;
        // values and history are sent beside the list.
        Json keys = Json::array();
        for (const RemoteKey& k : GameRemoteKeys())
            keys.push_back({{"key", k.key},
                            {"type", ToString(k.type)},
                            {"minimum", k.minimum},
                            {"maximum", k.maximum},
                            {"default", k.defaultText},
                            {"meaning", k.meaning}});
        SendJson(res, 200, {{"keys", keys}, {"values", _store.RemoteValues()}, {"history", _store.RemoteHistory(50)}});
    });

    _http->Post("/console/api/remote",
                [this, changeAllowed, jsonBody](const Request& req, Response& res, const ContentReader& reader) {
                    if (!changeAllowed(req, res)) return;
                    Json json;
                    if (!jsonBody(req, res, reader, json)) return;
                    // A missing key, one that is not a string and an unknown name all end as
                    // nullptr and get the same answer.
                    const RemoteKey* key = json.contains("key") && json["key"].is_string()
                                               ? FindRemoteKey(json["key"].get<std::string>())
                                               : nullptr;
                    if (key == nullptr) return SendError(res, 400, "not a key the game reads");
                    // Missing and null differ: a missing value is an error, while null skips the
                    // type check and takes the operator's value away.
                    if (!json.contains("value")) return SendError(res, 400, "give a value (null: the game's default)");
                    const Json& value = json["value"];
                    if (!value.is_null())
                        if (std::string problem = RemoteValueProblem(*key, value); !problem.empty())
                            return SendError(res, 400, problem);
                    _store.SetRemoteValue(std::string(key->key),
                                          value.is_null() ? std::nullopt : std::optional<Json>(value), NowMs());
                    // Read again from the store, so the console shows what is now stored and not
                    // what it sent.
                    SendJson(res, 200, {{"values", _store.RemoteValues()}});
                });

    _http->Get("/console/api/feed", [this, session](const Request& req, Response& res) {
        if (session(req, res)) SendJson(res, 200, {{"creatives", _store.FeedCreatives()}});
    });

    // Record, picture and room are checked in turn and the store is written last, so a refused
    // request leaves the feed as it was.
    _http->Post("/console/api/feed",
                [this, changeAllowed, jsonBody](const Request& req, Response& res, const ContentReader& reader) {
                    if (!changeAllowed(req, res)) return;
                    Json json;
                    if (!jsonBody(req, res, reader, json)) return;
                    // A missing creative becomes null here, which CheckCreative refuses as not an
                    // object.
                    CheckedCreative creative = CheckCreative(json.value("creative", Json()));
                    if (!creative.error.empty()) return SendError(res, 400, creative.error);
                    const Json picture = json.value("picture", Json());
                    std::optional<std::string> bytes;
                    // `bytes` stays unset both when the picture is not a string and when its
                    // base64 is bad. An empty string does decode, and InspectPicture then refuses
                    // it as empty.
                    if (picture.is_string()) bytes = DecodeBase64(picture.get<std::string>());
                    if (!bytes) return SendError(res, 400, "\"picture\" must be the picture's bytes in base64");
                    std::string problem;
                    std::optional<PictureInfo> info = InspectPicture(*bytes, problem);
                    if (!info) return SendError(res, 400, problem);
                    // The id is there, as CheckCreative passes no record without one.
                    if (!FeedHasRoom(_store.FeedCreatives(), creative.record["id"]))
                        return SendError(res, 400, "the feed holds at most 100 creatives");
                    _store.PutCreative(creative.record, *info, *bytes);
                    SendJson(res, 200, {{"creatives", _store.FeedCreatives()}});
                });

    _http->Post("/console/api/feed/delete",
                [this, changeAllowed, jsonBody](const Request& req, Response& res, const ContentReader& reader) {
                    if (!changeAllowed(req, res)) return;
                    Json json;
                    if (!jsonBody(req, res, reader, json)) return;
                    const Json id = json.value("id", Json());
                    // A missing id, one that is not a string and an unknown one all get the same
                    // 404; the type test must come first, since get() would throw on a number.
                    if (!id.is_string() || !_store.DeleteCreative(id.get<std::string>()))
                        return SendError(res, 404, "no such creative");
                    SendJson(res, 200, {{"creatives", _store.FeedCreatives()}});
                });
}
