/*
 * Runs an httplib server on a loopback port in its own thread and answers GET and POST from a
 * script kept per path. A request is recorded first, then its reply is picked, then the handler
 * waits out the delay, so a test can see a request whose answer is still pending. One mutex guards
 * the scripts, the record and the stop flag, and one condition variable signals both arrivals and
 * shutdown.
 */
#include "support/http/TestHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

TestHttpServer::TestHttpServer() : _server(std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        Received received{request.method, request.path, request.target, {}, request.body};
        for (const auto& [name, value] : request.headers) received.headers.emplace(name, value);
        {
            // This lock must end before NextReply runs, which takes the same non-recursive mutex.
            std::lock_guard lock(_mutex);
            _received.push_back(std::move(received));
        }
        // Handlers in Sleep and tests in WaitForRequests wait on this one variable, so all are
        // woken and each rechecks its own condition.
        _changed.notify_all();
        Reply reply = NextReply(request.path);
        if (reply.behaviour == Behaviour::Silence) {
            // An hour stands for "never"; the destructor cuts it short, and the handler then drops
            // the connection.
            Sleep(std::chrono::hours(1));
            reply.behaviour = Behaviour::CloseConnection;
        } else if (!Sleep(reply.delay)) {
            reply.behaviour = Behaviour::CloseConnection;
        }
        // The reply's own status, headers and body go unused here: 1024 bytes are promised and the
        // provider fails on its first call.
        if (reply.behaviour == Behaviour::CloseConnection) {
            // Headers go out, then the connection drops before the promised body.
            response.set_content_provider(1024, "text/plain",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        response.set_content(reply.body, reply.contentType.c_str());
    };
    _server->Get(".*", handle);
    _server->Post(".*", handle);
    _server->set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so a failure throws here and the port is known
    // before Url can be called. The loop below holds the constructor until the server accepts
    // requests.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("the test HTTP server could not bind to 127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
    {
        // The flag is set under the mutex so that a handler between its check and its wait cannot
        // miss the wake-up. Handlers must wake before the join, or a silent one would hold it up.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _server->stop();
    _thread.join();
}

void TestHttpServer::Answer(const std::string& path, Reply reply) {
    AnswerInTurn(path, {std::move(reply)});
}

void TestHttpServer::AnswerInTurn(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(_mutex);
    _replies[path] = std::move(replies);
}

TestHttpServer::Reply TestHttpServer::NextReply(const std::string& path) {
    std::lock_guard lock(_mutex);
    auto found = _replies.find(path);
    if (found == _replies.end() || found->second.empty()) return Reply::Text(404, "not found");
    Reply reply = found->second.front();
    // The last reply stays in the list: with 503 then 200 scripted, the first request gets 503 and
    // every later one 200.
    if (found->second.size() > 1) found->second.erase(found->second.begin());
    return reply;
}

bool TestHttpServer::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(_mutex);
    // wait_for returns the stop flag, hence the negation. The mutex is released while waiting, so
    // other requests go on.
    return !_changed.wait_for(lock, duration, [this] { return _stopping; });
}

std::string TestHttpServer::Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(_port) + pathAndQuery;
}

std::vector<TestHttpServer::Received> TestHttpServer::ReceivedRequests() const {
    std::lock_guard lock(_mutex);
    return _received;
}

std::vector<TestHttpServer::Received> TestHttpServer::ReceivedAt(const std::string& path) const {
    std::lock_guard lock(_mutex);
    std::vector<Received> found;
    for (const Received& request : _received)
        if (request.path == path) found.push_back(request);
    return found;
}

size_t TestHttpServer::ReceivedCount() const {
    std::lock_guard lock(_mutex);
    return _received.size();
}

// Counts all requests since the start, not new ones, and returns at once if enough have already
// arrived.
bool TestHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _received.size() >= count; });
}

// Compares names without regard to case; an absent header and an empty one both give an empty
// string.
std::string TestHttpServer::Received::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    return {};
}

TestHttpServer::Reply TestHttpServer::Reply::Text(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::Silent() {
    Reply reply;
    reply.behaviour = Behaviour::Silence;
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::Closing() {
    Reply reply;
    reply.behaviour = Behaviour::CloseConnection;
    return reply;
}

// Works on a copy, so calls can be chained and the original reply reused.
TestHttpServer::Reply TestHttpServer::Reply::WithHeader(std::string name, std::string value) const {
    Reply reply = *this;
    reply.headers.emplace_back(std::move(name), std::move(value));
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::After(std::chrono::milliseconds wait) const {
    Reply reply = *this;
    reply.delay = wait;
    return reply;
}
