// sinkhole-live: the publisher's server and console. See docs/live.md.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

#include "live/Crypto.h"
#include "live/FeedImport.h"
#include "live/LiveServer.h"
#include "live/LiveStore.h"
#include "live/Usage.h"

namespace {

// Tries the XDG_DATA_HOME folder, then HOME, and treats a variable that is set but empty as unset.
// With only HOME=/home/u it yields /home/u/.local/share/sinkhole-live.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return std::filesystem::path(xdg) / "sinkhole-live";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local/share/sinkhole-live";
    // Relative, so it lands in whatever folder the process was started from.
    return "sinkhole-live-data";
}

// The store is given only the token's hash, so this is the one chance to see the token; std::endl
// flushes it at once, even into a pipe.
void PrintToken(const std::string& token) {
    std::cout << "operator token (shown once; sign in to the console with it): " << token << std::endl;
}

// Returns the exit code for main to pass on: 2 for a bad command line, against 1 for a failure
// while starting or running.
int Usage(const std::string& problem) {
    std::cerr << "sinkhole-live: " << problem << "\n" << LIVE_USAGE;
    return 2;
}

}  // namespace

// Arguments are all parsed before any folder or database is touched, so a bad one changes nothing.
// When an option is repeated, the last one wins.
int main(int argc, char** argv) {
    LiveServerOptions options;
    std::filesystem::path dataDir = DefaultDataDir();
    std::string database, feedFile;
    bool newToken = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own i, so the value taken is not then read as an option. At the end
        // of the arguments it returns false and leaves i alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // Both bounds are inclusive. The whole text must be a number: "80x" stops at 2 of 3
        // characters and is refused, and NaN fails the comparisons.
        auto number = [&](double low, double high, double& out) {
            std::string text;
            if (!value(text)) return false;
            try {
                size_t used = 0;
                out = std::stod(text, &used);
                return used == text.size() && out >= low && out <= high;
            } catch (const std::exception&) {
                return false;
            }
        };
        std::string text;
        double n = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << LIVE_USAGE;
            return 0;
        } else if (arg == "--version") {
            std::cout << "sinkhole-live " << SINKHOLE_VERSION << "\n";
            return 0;
        } else if (arg == "--listen") {
            if (!value(options.host) || options.host.empty()) return Usage("--listen takes an address");
        } else if (arg == "--port") {
            // The range check runs first, so the cast to int cannot overflow; 80.5 becomes 80,
            // differs and is refused.
            if (!number(0, 65535, n) || n != static_cast<int>(n)) return Usage("--port takes 0 to 65535");
            options.port = static_cast<int>(n);
        } else if (arg == "--data-dir") {
            if (!value(text) || text.empty()) return Usage("--data-dir takes a folder");
            dataDir = text;
        } else if (arg == "--database") {
            if (!value(database) || !(database.starts_with("postgresql://") || database.starts_with("postgres://")))
                return Usage("--database takes a postgresql:// address");
        } else if (arg == "--feed") {
            if (!value(feedFile) || feedFile.empty()) return Usage("--feed takes a file");
        } else if (arg == "--rate-limit") {
            if (!number(0, 1e9, options.requestsPerSecond)) return Usage("--rate-limit takes a number of requests");
        } else if (arg == "--threads") {
            if (!number(1, 512, n) || n != static_cast<int>(n)) return Usage("--threads takes 1 to 512");
            options.threads = static_cast<int>(n);
        } else if (arg == "new-token") {
            // Only noted here, so that options after it, such as --database, still count.
            newToken = true;
        } else {
            return Usage("unknown argument " + arg.substr(0, 64));
        }
    }

    // Signals are taken by one thread that stops the server, so no handler runs inside the server's work.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before any thread starts: threads inherit this mask, and one left unblocked could
    // take the signal and end the process. sigwait also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        // The data folder matters only for SQLite; with --database it is neither created nor used.
        if (database.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dataDir, ec);
            if (ec) {
                std::cerr << "sinkhole-live: cannot create the data folder " << dataDir.string() << ": " << ec.message()
                          << "\n";
                return 1;
            }
        }
        // The address may hold a password: it is never printed.
        LiveStore store(OpenDatabase(database.empty() ? (dataDir / "live.sqlite3").string() : database));
        store.Prepare();
        if (newToken) {
            const std::string token = RandomHex(32);
            // Stored before it is printed, so if the store throws, no token is shown that would
            // not work.
            store.ReplaceTokenHash(Sha256Hex(token));
            PrintToken(token);
            return 0;
        }
        if (!store.TokenHash()) {
            // Several servers starting on one empty database: only the one whose token was stored prints it.
            const std::string token = RandomHex(32);
            if (store.SetTokenHashIfNone(Sha256Hex(token))) PrintToken(token);
        }
        // Imports only into a store without feed creatives, so restarting with the same --feed
        // does not import again.
        if (!feedFile.empty() && store.FeedCreatives().empty()) ImportFeed(store, feedFile);

        LiveServer server(store, options);
        std::string error;
        // Binding comes before the stopper thread exists: returning with an unjoined std::thread
        // would terminate the process.
        if (!server.Bind(error)) {
            std::cerr << "sinkhole-live: " << error << "\n";
            return 1;
        }
        std::thread stopper([&server, signals] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.Stop();
        });
        // Asks the server for its port, as options.port may be 0.
        std::cout << "sinkhole-live: listening on http://" << options.host << ":" << server.Port()
                  << " (console at /console, database " << (database.empty() ? "SQLite in " + dataDir.string() : "PostgreSQL")
                  << ")" << std::endl;
        server.Run();
        // Stopped by a signal, or the listener failed: the stopper is woken either way.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // The stopper uses server by reference, so it must finish before server is destroyed.
        stopper.join();
        std::cout << "sinkhole-live: stopped" << std::endl;
        return 0;
    } catch (const DatabaseDown& down) {
        std::cerr << "sinkhole-live: " << down.what() << "\n";
        return 1;
    }
}
