#pragma once
// A sinkhole-live server on 127.0.0.1 at a free port, over a fresh database: SQLite in a temporary folder,
// or, when SINKHOLE_LIVE_TEST_POSTGRES holds a postgresql:// address (tools/live-pg-tests.sh under
// pg_virtualenv), a schema of its own on that PostgreSQL.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "live/Crypto.h"
#include "live/Database.h"
#include "live/LiveServer.h"
#include "live/LiveStore.h"
#include "support/TempDir.h"

inline std::shared_ptr<Database> FreshTestDatabase(const TempDir& dir) {
    const char* postgres = std::getenv("SINKHOLE_LIVE_TEST_POSTGRES");
    if (postgres == nullptr || *postgres == '\0') return OpenDatabase((dir.path / "live.sqlite3").string());
    const std::string schema = "test_" + RandomHex(8);
    OpenDatabase(postgres)->InTransaction([&](Connection& c) { c.Execute("CREATE SCHEMA " + schema); });
    std::string address = postgres;
    address += address.find('?') == std::string::npos ? "?" : "&";
    // The schema names the connections too, so a test can find its own server's among those of others.
    return OpenDatabase(address + "options=-csearch_path%3D" + schema + "&application_name=" + schema);
}

// A database that can be made to go away: while `down`, every transaction fails as a lost connection does.
class SwitchableDatabase final : public Database {
public:
    explicit SwitchableDatabase(std::shared_ptr<Database> real) : _real(std::move(real)) {}
    Kind GetKind() const override { return _real->GetKind(); }
    void InTransaction(const std::function<void(Connection&)>& work) override {
        if (down) throw DatabaseDown("connection refused");
        _real->InTransaction(work);
    }
    std::atomic<bool> down{false};

private:
    std::shared_ptr<Database> _real;
};

class LiveFixture {
public:
    static constexpr const char* TOKEN = "test-operator-token";

    explicit LiveFixture(LiveServerOptions options = {}, std::shared_ptr<Database> db = nullptr)
        : _db(db ? std::move(db) : FreshTestDatabase(_dir)), store(_db) {
        store.Prepare();
        store.SetTokenHashIfNone(Sha256Hex(TOKEN));
        options.port = 0;
        server = std::make_unique<LiveServer>(store, options);
        std::string error;
        if (!server->Bind(error)) throw std::runtime_error(error);
        _thread = std::thread([this] { server->Run(); });
    }
    ~LiveFixture() {
        server->Stop();
        _thread.join();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(10);
        return client;
    }
    Database& Db() { return *_db; }
    std::int64_t Count(const std::string& table) {
        std::int64_t n = 0;
        _db->InTransaction([&](Connection& c) { n = FirstInteger(c.Query("SELECT COUNT(*) FROM " + table)); });
        return n;
    }

    // Signs in with the operator token; the session's cookie and CSRF token, for the console's calls.
    struct Session {
        std::string cookie;
        std::string csrf;
        httplib::Headers Headers() const { return {{"Cookie", cookie}, {"X-CSRF-Token", csrf}}; }
    };
    Session SignIn() {
        httplib::Client client = Client();
        auto res = client.Post("/console/api/sign-in", nlohmann::json{{"token", TOKEN}}.dump(), "application/json");
        if (!res || res->status != 200) throw std::runtime_error("sign-in failed");
        std::string cookie = res->get_header_value("Set-Cookie");
        return {cookie.substr(0, cookie.find(';')), nlohmann::json::parse(res->body)["csrf"].get<std::string>()};
    }

private:
    TempDir _dir;
    std::shared_ptr<Database> _db;

public:
    LiveStore store;
    std::unique_ptr<LiveServer> server;

private:
    std::thread _thread;
};

// An OTLP/HTTP JSON logs body as the game sends it: one record per (uid, name, level).
struct TestRecord {
    std::string uid;
    std::string name = "level_complete";
    int level = 1;
};
inline std::string LogsBody(const std::vector<TestRecord>& records) {
    nlohmann::json list = nlohmann::json::array();
    for (const TestRecord& r : records) {
        nlohmann::json attributes = {{{"key", "event.name"}, {"value", {{"stringValue", r.name}}}},
                                     {{"key", "level_number"}, {"value", {{"stringValue", std::to_string(r.level)}}}}};
        if (!r.uid.empty()) attributes.push_back({{"key", "log.record.uid"}, {"value", {{"stringValue", r.uid}}}});
        list.push_back({{"timeUnixNano", std::to_string(NowMs() * 1'000'000)},
                        {"severityNumber", 9},
                        {"body", {{"stringValue", r.name}}},
                        {"attributes", attributes}});
    }
    nlohmann::json resource = {{"attributes", {{{"key", "app.identifier"}, {"value", {{"stringValue", "com.sinkhole.game"}}}}}}};
    return nlohmann::json{{"resourceLogs", {{{"resource", resource},
                                             {"scopeLogs", {{{"scope", {{"name", "sinkhole.analytics"}}},
                                                             {"logRecords", list}}}}}}}}
        .dump();
}
