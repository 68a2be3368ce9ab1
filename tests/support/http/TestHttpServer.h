#pragma once
// An HTTP server for tests, on 127.0.0.1 at a port the system picks. Each path answers as told: a status
// and body, after a delay, never (silence), or by closing the connection. It records every request.
//
//   TestHttpServer server;
//   server.Answer("/config", Reply::Text(200, R"({"a":"1"})"));
//   Http::Get(server.Url("/config"), ...);
//   EXPECT_EQ(server.Received().size(), 1u);
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

class TestHttpServer {
public:
    enum class Behaviour { Respond, Silence, CloseConnection };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;
        std::chrono::milliseconds delay{0};
        Behaviour behaviour = Behaviour::Respond;

        static Reply Text(int status, std::string body = {});
        static Reply Silent();
        static Reply Closing();
        Reply WithHeader(std::string name, std::string value) const;
        Reply After(std::chrono::milliseconds wait) const;
    };

    struct Received {
        std::string method;
        std::string path;
        std::string target;                               // path and query as sent
        std::multimap<std::string, std::string> headers;  // names as sent
        std::string body;

        std::string Header(const std::string& name) const;
    };

    // Starts listening; paths without an answer get 404.
    TestHttpServer();
    // Wakes silent and delayed handlers and stops.
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // The answer for GET and POST of `path`; replaces an earlier one. Thread-safe.
    void Answer(const std::string& path, Reply reply);
    // Answers taken in turn for `path`, the last one repeating.
    void AnswerInTurn(const std::string& path, std::vector<Reply> replies);

    int Port() const { return _port; }
    std::string Url(const std::string& pathAndQuery) const;
    // What arrived so far, oldest first.
    std::vector<Received> ReceivedRequests() const;
    // Those of them that asked for `path`, oldest first.
    std::vector<Received> ReceivedAt(const std::string& path) const;
    size_t ReceivedCount() const;
    // Waits up to `timeout` for at least `count` requests; true when they came.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    Reply NextReply(const std::string& path);
    // Sleeps for up to `duration`, or until the server stops; false when it stopped.
    bool Sleep(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::map<std::string, std::vector<Reply>> _replies;
    std::vector<Received> _received;
    bool _stopping = false;
};
