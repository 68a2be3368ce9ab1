// Ingest of OTLP/HTTP JSON logs into sinkhole-live over loopback: a bounded number of clients, each on one
// kept-alive connection, sending the game's batches of 100 records as fast as they are answered.
// Reported: events stored per second (wall clock), and the answer times' median and 99th percentile.
// Goal on SQLite: 20,000 events a second with the 99th percentile under 50 ms. With
// SINKHOLE_LIVE_BENCH_POSTGRES set to a postgresql:// address (pg_virtualenv's postgresql:// will do),
// the same runs on PostgreSQL too.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "live/Crypto.h"
#include "live/LiveServer.h"
#include "live/LiveStore.h"
#include "support/TempDir.h"

namespace {

constexpr int RECORDS_PER_BODY = 100;  // the game's batch
// One client sends 150 × 100 = 15,000 events, so the runs with 2, 4 and 8 clients send 30,000,
// 60,000 and 120,000.
constexpr int BODIES_PER_CLIENT = 150;

// One body as the game's outbox sends it, with uids that no other body has.
std::string Body(int client, int body) {
    std::string records;
    for (int i = 0; i < RECORDS_PER_BODY; ++i) {
        char uid[40];
        // The client fills the first group and the record's index across that client's bodies the
        // last: record 5 of body 2 is 205, written 0000000000cd. The text is 36 characters, so it
        // fits the buffer with its terminator.
        std::snprintf(uid, sizeof uid, "%08x-0000-4000-8000-%012x", client, body * RECORDS_PER_BODY + i);
        if (!records.empty()) records += ',';
        records += R"({"timeUnixNano":"1767441600000000000","observedTimeUnixNano":"1767441600000000000",)"
                   R"("severityNumber":9,"severityText":"INFO","body":{"stringValue":"level_complete"},"attributes":[)"
                   R"({"key":"event.name","value":{"stringValue":"level_complete"}},)"
                   R"({"key":"item_id","value":{"intValue":"0"}},)"
                   R"({"key":"game_id","value":{"stringValue":"com.sinkhole.game"}},)"
                   R"({"key":"level_number","value":{"stringValue":")" +
                   std::to_string(i % 30 + 1) + R"("}},{"key":"log.record.uid","value":{"stringValue":")" + uid +
                   R"("}}]})";
    }
    return R"({"resourceLogs":[{"resource":{"attributes":[{"key":"service.name","value":{"stringValue":"sinkhole"}},)"
           R"({"key":"app.identifier","value":{"stringValue":"com.sinkhole.game"}}]},)"
           R"("scopeLogs":[{"scope":{"name":"sinkhole.analytics"},"logRecords":[)" +
           records + "]}]}]}";
}

// PostgreSQL needs the environment variable set, which IngestPostgres checks first: a std::string
// can't be built from a null pointer. The SQLite file lies in dir, so dir has to outlive the
// store.
std::shared_ptr<Database> BenchDatabase(bool postgres, const TempDir& dir) {
    if (!postgres) return OpenDatabase((dir.path / "live.sqlite3").string());
    const std::string address = std::getenv("SINKHOLE_LIVE_BENCH_POSTGRES");
    // A randomly named schema for each call keeps the final row count to this run's events.
    const std::string schema = "bench_" + RandomHex(6);
    OpenDatabase(address)->InTransaction([&](Connection& c) { c.Execute("CREATE SCHEMA " + schema); });
    // The schema becomes the connection's search_path, so unqualified table names resolve to it.
    // %3D is an equals sign escaped for the URL's query, and the parameter is joined with & when
    // the address already has a query.
    return OpenDatabase(address + (address.find('?') == std::string::npos ? "?" : "&") +
                        "options=-csearch_path%3D" + schema);
}

void Ingest(benchmark::State& state, bool postgres) {
    const int clients = static_cast<int>(state.range(0));
    // The bodies are built before the timed loop, so that formatting them counts in no figure.
    std::vector<std::vector<std::string>> bodies(static_cast<size_t>(clients));
    for (int c = 0; c < clients; ++c)
        for (int b = 0; b < BODIES_PER_CLIENT; ++b) bodies[static_cast<size_t>(c)].push_back(Body(c, b));

    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        LiveStore store(BenchDatabase(postgres, dir));
        store.Prepare();
        LiveServerOptions options;
        // Port 0 lets the system pick a free port, which the senders read from server.Port() after
        // Bind.
        options.port = 0;
        options.requestsPerSecond = 0;
        LiveServer server(store, options);
        std::string error;
        // Thrown before the serving thread exists: unwinding past a joinable std::thread would end
        // the program.
        if (!server.Bind(error)) throw std::runtime_error(error);
        std::thread serving([&] { server.Run(); });
        // Each sender appends to its own list and the outer vector keeps its size, so the lists
        // need no lock. The failure count is shared, hence atomic.
        std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
        std::atomic<int> failures{0};
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> senders;
        // c is captured by value because the loop changes it while the senders run.
        for (int c = 0; c < clients; ++c)
            senders.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);  // as the game's libcurl does
                client.set_read_timeout(30);
                // The next body waits for the answer to the last, so at most one request per
                // client is in flight.
                for (const std::string& body : bodies[static_cast<size_t>(c)]) {
                    const auto sent = std::chrono::steady_clock::now();
                    auto res = client.Post("/v1/logs", body, "application/json");
                    latencies[static_cast<size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
                    // The result is empty when no response came, so it is tested before its
                    // status. Such a request's time is still in the list.
                    if (!res || res->status != 200) ++failures;
                }
            });
        for (std::thread& t : senders) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        // Stop comes before the join, which waits for Run to return.
        server.Stop();
        serving.join();
        std::int64_t stored = 0;
        // The rate rests on rows in the database, not on answers with status 200.
        store.Db().InTransaction([&](Connection& c) { stored = FirstInteger(c.Query("SELECT COUNT(*) FROM events")); });
        std::vector<double> all;
        for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
        std::sort(all.begin(), all.end());
        state.counters["events_per_s"] = static_cast<double>(stored) / seconds;
        state.counters["p50_ms"] = all[all.size() / 2];
        // With 2 clients there are 300 times: the median is index 150 and this one index 297, with
        // two slower ones above it.
        state.counters["p99_ms"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.counters["stored"] = static_cast<double>(stored);
        state.counters["failed_requests"] = failures.load();
        if (stored != static_cast<std::int64_t>(clients) * BODIES_PER_CLIENT * RECORDS_PER_BODY)
            state.SkipWithError("not every event was stored");
        state.ResumeTiming();
    }
}

void IngestSqlite(benchmark::State& state) {
    Ingest(state, false);
}
void IngestPostgres(benchmark::State& state) {
    if (std::getenv("SINKHOLE_LIVE_BENCH_POSTGRES") == nullptr) {
        state.SkipWithError("set SINKHOLE_LIVE_BENCH_POSTGRES (e.g. under pg_virtualenv) to measure PostgreSQL");
        // After SkipWithError the library gives this loop no iterations.
        for (auto _ : state) {
        }
        return;
    }
    Ingest(state, true);
}

// The argument is the number of clients. Real time is used because the main thread mostly waits in
// join, so its CPU time would say little.
BENCHMARK(IngestSqlite)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IngestPostgres)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
