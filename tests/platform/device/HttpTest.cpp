/*
 * Sends requests through the HTTP client to small servers inside the test process and checks what
 * comes back and what those servers received. The fixture's tests go through the static Http
 * functions, whose completions run inside an engine step, so a test sends first and then steps
 * frames until its callback has filled an optional. The HttpClientTest cases use the client
 * directly, with callbacks on a worker thread that fulfil promises, or with a blocking call, and
 * need no engine. Failures come back as response values in both styles.
 */
#include "platform/device/Http.h"

#include <chrono>
#include <future>
#include <thread>

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Reply = TestHttpServer::Reply;

// Gives Get and SendAndWait something to return when the frame limit ran out before the callback
// came, so that they don't read an empty optional.
HttpResponse NeverCompleted() {
    HttpResponse response;
    response.transportError = "never completed";
    return response;
}

class HttpTest : public EngineTest {
protected:
    // Http is given a pointer to the fixture's own member. Members are built before this body
    // runs, so the client already exists.
    HttpTest() { Http::SetClient(&client); }
    // The destructor body runs before the members are destroyed, so Http lets go of the client
    // while it still exists.
    ~HttpTest() override { Http::SetClient(nullptr); }

    // Steps frames, a millisecond of wall time apart, until the request came back; the frames counted.
    int FramesUntilDone(const std::optional<HttpResponse>& response, int maxFrames = 10000) {
        int frames = 0;
        // The callback fills the caller's optional during a Step, which the reference lets this
        // loop see. The limit ends the wait for a lost request: 10000 frames, each with a sleep of
        // at least 1 ms, give it ten seconds or more.
        while (!response && frames < maxFrames) {
            engine.Step();
            ++frames;
            // Without the pause the frames could be used up before the transfer had any real time
            // to finish.
            std::this_thread::sleep_for(1ms);
        }
        return frames;
    }

    HttpResponse Get(const std::string& url) {
        std::optional<HttpResponse> response;
        Http::Get(url, [&](const HttpResponse& r) { response = r; });
        FramesUntilDone(response);
        return response.value_or(NeverCompleted());
    }

    HttpResponse SendAndWait(HttpRequest request) {
        std::optional<HttpResponse> response;
        // The request was taken by value, so moving it on leaves the caller's own untouched, and a
        // test can change that one and send it again.
        Http::Send(std::move(request), [&](const HttpResponse& r) { response = r; });
        FramesUntilDone(response);
        return response.value_or(NeverCompleted());
    }

    // Members are destroyed in reverse order, so the server declared first outlives the client and
    // whatever transfer it still has open.
    TestHttpServer server;
    HttpClient client;
};

TEST_F(HttpTest, GetCompletesOnTheMainThreadInALaterFrame) {
    server.Answer("/hello", Reply::Text(200, "hi there"));
    std::optional<HttpResponse> response;
    std::thread::id calledOn;
    // The answer is registered for the path alone; the query must not keep it from matching, yet
    // must arrive in the target checked below.
    Http::Get(server.Url("/hello?x=1"), [&](const HttpResponse& r) {
        response = r;
        calledOn = std::this_thread::get_id();
    });
    // Once the server has the request, the 50 ms give its answer time to come back. A response
    // still empty after that is waiting for a frame, not for the network.
    ASSERT_TRUE(server.WaitForRequests(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(response) << "completions wait for the platform-events step";
    FramesUntilDone(response);
    ASSERT_TRUE(response);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_TRUE(response->Succeeded());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hi there");
    EXPECT_EQ(response->Header("content-type").value_or(""), "text/plain");
    auto received = server.ReceivedRequests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/hello?x=1");
    // This request sets no user agent, so the default is sent; the next test sets its own and
    // expects it instead.
    EXPECT_EQ(received[0].Header("User-Agent"), HttpRequest::DefaultUserAgent());
}

TEST_F(HttpTest, PostSendsBodyHeadersAndUserAgent) {
    server.Answer("/logs", Reply::Text(202, "{}"));
    HttpRequest request;
    request.url = server.Url("/logs");
    request.method = "POST";
    request.body = R"({"a":1})";
    request.headers = {{"Content-Type", "application/json"}};
    request.userAgent = "Tester/2";
    HttpResponse response = SendAndWait(request);
    EXPECT_TRUE(response.Succeeded()) << response.ErrorText();
    auto received = server.ReceivedRequests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, R"({"a":1})");
    EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(received[0].Header("User-Agent"), "Tester/2");
}

TEST_F(HttpTest, ErrorsAreValuesWithReadableText) {
    server.Answer("/busy", Reply::Text(429, "slow down").WithHeader("Retry-After", "120"));
    server.Answer("/drop", Reply::Closing());

    // An error status is still an answer: its status, headers and body are kept. A network error
    // is the other kind of failure, and the two are told apart by IsHttpError and IsNetworkError.
    HttpResponse busy = Get(server.Url("/busy"));
    EXPECT_TRUE(busy.IsHttpError());
    EXPECT_FALSE(busy.IsNetworkError());
    EXPECT_FALSE(busy.Succeeded());
    EXPECT_EQ(busy.ErrorText(), "HTTP 429");
    // Set as Retry-After and looked up in lower case: the case of a header's name does not matter.
    EXPECT_EQ(busy.Header("retry-after").value_or(""), "120");
    EXPECT_EQ(busy.body, "slow down");

    // No answer was registered for this path, so the server replies 404.
    HttpResponse missing = Get(server.Url("/nothing-here"));
    EXPECT_EQ(missing.status, 404);

    HttpResponse dropped = Get(server.Url("/drop"));
    EXPECT_TRUE(dropped.IsNetworkError());
    EXPECT_FALSE(dropped.ErrorText().empty());

    // A server is started only to learn a free port and is gone at the end of the block, so
    // nothing listens there when the request is made.
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.Port();
    }
    HttpResponse refused = Get("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_TRUE(refused.IsNetworkError());
    EXPECT_NE(refused.ErrorText().find("connect"), std::string::npos) << refused.ErrorText();

    // Uses the port of the running server, so an attempt to connect would have someone to reach.
    // The three requests counted below are /busy, /nothing-here and /drop; the refused one went to
    // another port.
    HttpResponse unsupported = Get("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/");
    EXPECT_TRUE(unsupported.IsNetworkError());
    EXPECT_TRUE(server.ReceivedRequests().size() == 3u) << "ftp never reaches the server";
}

TEST_F(HttpTest, ASilentServerTimesOutWhileFramesGoOn) {
    server.Answer("/silent", Reply::Silent());
    HttpRequest request;
    request.url = server.Url("/silent");
    request.timeoutSeconds = 0.3;
    std::optional<HttpResponse> response;
    const auto sent = std::chrono::steady_clock::now();
    Http::Send(request, [&](const HttpResponse& r) { response = r; });
    int frames = FramesUntilDone(response);
    ASSERT_TRUE(response);
    // The whole transfer's limit, not the connection's (10 s), bounds the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    // At about 1 ms a frame, 0.3 s would give up to 300 frames. Asking for 50 leaves room for
    // frames of 6 ms on a slow machine, while a send that blocked would give hardly any.
    EXPECT_GT(frames, 50) << "the frame loop kept running while the server was silent";
    EXPECT_TRUE(response->IsNetworkError());
    // Leaving out the first letter lets both "Timeout" and "timeout" match.
    EXPECT_NE(response->ErrorText().find("imeout"), std::string::npos) << response->ErrorText();
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimitAndNeverToFiles) {
    server.Answer("/old", Reply::Text(302).WithHeader("Location", "/new"));
    server.Answer("/new", Reply::Text(200, "moved here"));
    server.Answer("/loop", Reply::Text(302).WithHeader("Location", "/loop"));
    server.Answer("/to-file", Reply::Text(302).WithHeader("Location", "file:///etc/hostname"));

    HttpResponse moved = Get(server.Url("/old"));
    EXPECT_TRUE(moved.Succeeded());
    EXPECT_EQ(moved.body, "moved here");

    HttpRequest loop;
    loop.url = server.Url("/loop");
    loop.maxRedirects = 3;
    HttpResponse looped = SendAndWait(loop);
    EXPECT_TRUE(looped.IsNetworkError());
    // The 2 are /old and /new from the request before; the 4 are all for /loop, whose fourth
    // redirect goes over the limit of 3 and fails the request.
    EXPECT_EQ(server.ReceivedCount(), 2u + 4u) << "the first request and three redirects";

    HttpResponse toFile = Get(server.Url("/to-file"));
    EXPECT_FALSE(toFile.Succeeded());
    // The redirect names a file on this machine, so an empty body shows that none of its content
    // was handed over.
    EXPECT_TRUE(toFile.body.empty());
}

TEST_F(HttpTest, RequestHeadersNeverFollowARedirectToAnotherServer) {
    // A second server on its own port is enough to count as another server, even on the same
    // machine.
    TestHttpServer other;
    other.Answer("/elsewhere", Reply::Text(200, "taken"));
    server.Answer("/away", Reply::Text(302).WithHeader("Location", other.Url("/elsewhere")));
    server.Answer("/near", Reply::Text(302).WithHeader("Location", "/here"));
    server.Answer("/here", Reply::Text(200, "same server"));
    auto withKey = [](std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        request.headers = {{"X-Account-Key", "secret"}};
        return request;
    };

    // The request fails as a whole; it is not repeated at the new address with the header left
    // out.
    HttpResponse away = SendAndWait(withKey(server.Url("/away")));
    EXPECT_TRUE(away.IsNetworkError());
    EXPECT_NE(away.ErrorText().find("redirect"), std::string::npos) << away.ErrorText();
    EXPECT_EQ(other.ReceivedCount(), 0u) << "the key reached another server";

    HttpResponse near = SendAndWait(withKey(server.Url("/near")));
    EXPECT_TRUE(near.Succeeded()) << near.ErrorText();
    EXPECT_EQ(near.body, "same server");
    // The last request received is the one for /here, after the redirect, so the header went along
    // within the same server.
    EXPECT_EQ(server.ReceivedRequests().back().Header("X-Account-Key"), "secret");

    HttpResponse plain = Get(server.Url("/away"));
    EXPECT_TRUE(plain.Succeeded()) << "a request without headers of its own follows any http redirect";
    EXPECT_EQ(plain.body, "taken");
}

TEST_F(HttpTest, FileAddressesAreRead) {
    TempDir dir;
    dir.Write("config.json", R"({"k":"v"})");
    HttpResponse read = Get("file://" + (dir.path / "config.json").string());
    EXPECT_TRUE(read.Succeeded()) << read.ErrorText();
    EXPECT_EQ(read.body, R"({"k":"v"})");
    HttpResponse missing = Get("file://" + (dir.path / "absent.json").string());
    EXPECT_TRUE(missing.IsNetworkError());
}

TEST_F(HttpTest, SavedBodiesReplaceTheFileOnlyWhenTheTransferSucceeded) {
    TempDir dir;
    // Longer than the new body on purpose: writing "new" over it without replacing the file would
    // leave the old ending behind.
    dir.Write("page.txt", "an older and much longer content of the file");
    server.Answer("/page", Reply::Text(200, "new"));
    server.Answer("/broken", Reply::Text(500, "oops"));

    HttpRequest failing;
    failing.url = server.Url("/broken");
    failing.saveTo = dir.path / "page.txt";
    EXPECT_FALSE(SendAndWait(failing).Succeeded());
    EXPECT_EQ(dir.Read("page.txt"), "an older and much longer content of the file");
    EXPECT_EQ(dir.FileNames(), std::set<std::string>{"page.txt"}) << "no temporary file is left behind";

    // The copy keeps saveTo, so the same file is the target and only the answer differs.
    HttpRequest saving = failing;
    saving.url = server.Url("/page");
    HttpResponse saved = SendAndWait(saving);
    EXPECT_TRUE(saved.Succeeded()) << saved.ErrorText();
    EXPECT_EQ(dir.Read("page.txt"), "new");
    EXPECT_EQ(dir.FileNames(), std::set<std::string>{"page.txt"});
}

TEST_F(HttpTest, OversizedBodiesFail) {
    server.Answer("/big", Reply::Text(200, std::string(5000, 'x')));
    HttpRequest request;
    request.url = server.Url("/big");
    // The body is 5000 bytes against a cap of 1000. Without cutLongBody this is a failure, and not
    // even the first 1000 bytes are handed over.
    request.maxBodyBytes = 1000;
    HttpResponse response = SendAndWait(request);
    EXPECT_TRUE(response.IsNetworkError());
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpTest, AnAnswerWhoseStatusAloneMattersIsCutAtTheCapAndSucceeds) {
    server.Answer("/big", Reply::Text(201, std::string(5000, 'x')));
    HttpRequest request;
    request.url = server.Url("/big");
    request.maxBodyBytes = 1000;
    // The same body and cap as in the test before; this flag alone turns the failure into a
    // success with exactly the first 1000 bytes.
    request.cutLongBody = true;
    HttpResponse response = SendAndWait(request);
    EXPECT_TRUE(response.Succeeded()) << response.ErrorText();
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, std::string(1000, 'x'));
}

TEST_F(HttpTest, WithoutAClientRequestsFailInTheNextFrame) {
    Http::SetClient(nullptr);
    std::optional<HttpResponse> response;
    Http::Get(server.Url("/x"), [&](const HttpResponse& r) { response = r; });
    // Even a request that cannot be sent does not call back from inside Get, so a caller can
    // finish its own setup before the completion runs.
    EXPECT_FALSE(response);
    engine.Step();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->IsNetworkError());
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

TEST_F(HttpTest, OfflineRequestsFailWithoutGoingOut) {
    Device::SetOffline(true);
    HttpResponse response = Get(server.Url("/x"));
    HttpRequest request;
    request.url = server.Url("/x");
    HttpResponse blocking = HttpClient::Perform(request);
    // Switched back before the checks, so the offline state does not last into later tests
    // whatever they find.
    Device::SetOffline(false);
    EXPECT_EQ(response.ErrorText(), "the device is offline");
    EXPECT_EQ(blocking.ErrorText(), "the device is offline");
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

// A service that does not answer is warned about once per request, on the real clock, while the request
// goes on waiting; the address is logged without what may carry a key.
TEST(HttpClientTest, ARequestWithoutAnAnswerIsLoggedOnceWhenItHasWaitedTooLong) {
    TestHttpServer server;
    server.Answer("/silent", Reply::Silent());
    server.Answer("/quick", Reply::Text(200));
    LogCapture log;
    // Warns after half a second. The silent requests give up at 1.5 s, which leaves time for the
    // warning and also for a repeat of it, which the count below would show.
    HttpClient client(0.5);
    std::promise<HttpResponse> silent, silentWithUser, quick;
    auto send = [&](std::string url, double timeoutSeconds, std::promise<HttpResponse>& done) {
        HttpRequest request;
        request.url = std::move(url);
        request.timeoutSeconds = timeoutSeconds;
        client.Send(
            request, [&done](const HttpResponse& r) { done.set_value(r); },
            HttpClient::Delivery::WorkerThread);
    };
    send(server.Url("/silent?key=s3cret"), 1.5, silent);
    // The same address with a user name and password before the host.
    std::string withUser = server.Url("/silent");
    withUser.insert(withUser.find("//") + 2, "player:s3cret@");
    send(withUser, 1.5, silentWithUser);
    send(server.Url("/quick"), 30, quick);
    // Each get blocks until a worker thread has delivered. The log is read only after all three
    // requests have ended.
    EXPECT_TRUE(quick.get_future().get().Succeeded());
    EXPECT_TRUE(silent.get_future().get().IsNetworkError());
    EXPECT_TRUE(silentWithUser.get_future().get().IsNetworkError());

    std::vector<std::string> warnings;
    for (const LogLine& line : log.Lines()) {
        if (!line.text.starts_with("Http: no answer yet after ")) continue;
        EXPECT_EQ(line.level, LogLevel::Warning);
        // Both warnings must end in the same bare address: one request loses its query, the other
        // its user name and password.
        EXPECT_TRUE(line.text.ends_with(" s: GET " + server.Url("/silent"))) << line.text;
        warnings.push_back(line.text);
    }
    EXPECT_EQ(warnings.size(), 2u) << "one for each silent request, none for the quick one";
    EXPECT_EQ(log.Count("s3cret"), 0u);
}

TEST(HttpClientTest, ShutdownCancelsWhatIsStillInFlightAfterTheDrain) {
    TestHttpServer server;
    server.Answer("/silent", Reply::Silent());
    // Due after 100 ms, well inside the half second that Shutdown is given below, while /silent
    // cannot finish in that time.
    server.Answer("/quick", Reply::Text(200).After(100ms));
    HttpClient client;
    std::promise<HttpResponse> silent, quick;
    HttpRequest request;
    request.url = server.Url("/silent");
    client.Send(
        request, [&](const HttpResponse& r) { silent.set_value(r); }, HttpClient::Delivery::WorkerThread);
    request.url = server.Url("/quick");
    client.Send(
        request, [&](const HttpResponse& r) { quick.set_value(r); }, HttpClient::Delivery::WorkerThread);
    // Both requests must have reached the server before the shutdown starts; otherwise it would
    // not be testing transfers in flight.
    ASSERT_TRUE(server.WaitForRequests(2));

    LogCapture log;
    auto start = std::chrono::steady_clock::now();
    client.Shutdown(0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "a silent server never holds the exit";
    EXPECT_TRUE(quick.get_future().get().Succeeded()) << "the drain lets quick transfers finish";
    HttpResponse cancelled = silent.get_future().get();
    EXPECT_TRUE(cancelled.IsNetworkError());
    EXPECT_NE(cancelled.ErrorText().find("cancelled"), std::string::npos);
    // The one cancelled, and only it, is logged.
    ASSERT_EQ(log.Count("Http: cancelled at exit"), 1u);
    EXPECT_EQ(log.Count(" without an answer: GET " + server.Url("/silent")), 1u);

    std::optional<HttpResponse> late;
    client.Send(
        request, [&](const HttpResponse& r) { late = r; }, HttpClient::Delivery::WorkerThread);
    // Checked with no wait: after Shutdown, Send has already called back with the failure by the
    // time it returns.
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->IsNetworkError());
}

TEST(HttpClientTest, PerformBlocksForTheAnswer) {
    TestHttpServer server;
    server.Answer("/x", Reply::Text(200, "blocking"));
    HttpRequest request;
    request.url = server.Url("/x");
    // Called on the class, with no client object, no engine and no frames.
    HttpResponse response = HttpClient::Perform(request);
    EXPECT_TRUE(response.Succeeded());
    EXPECT_EQ(response.body, "blocking");
}

}  // namespace
