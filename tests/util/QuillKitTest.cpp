/*
 * Checks the QuillKit helpers: the silent debug log, argument splitting, running child programs,
 * threaded downloads and blocking gets. Commands run as real child processes inside a temporary
 * directory, and the network tests talk to a loopback server created for each test. The fixtures
 * change program-wide settings, the data path and the HTTP client, and reset them in their
 * destructors.
 */
#include "util/QuillKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/engine/Debug.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace QuillKit;
using Reply = TestHttpServer::Reply;

TEST(QuillDebugTest, WritesNothing) {
    LogCapture log;
    QuillDebug::Log("one");
    QuillDebug::LogWarning("two");
    QuillDebug::LogError("three");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(CMDHelperTest, ArgumentsAreSplitByTheDocumentedRules) {
    struct Case {
        const char* param;
        std::vector<std::string> arguments;
    };
    // Backslashes count as escapes only in front of a quote. Two and a quote give one backslash
    // and open a quoted part, three and a quote give one backslash and a literal quote, and four
    // with no quote after them stay four. Quotes can also join text inside a word, and an empty
    // pair gives one empty argument where an empty string gives none.
    const std::vector<Case> cases = {
        {"", {}},
        {"  a \t b  ", {"a", "b"}},
        {R"("two words" x)", {"two words", "x"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(\"quoted\")", {"\"quoted\""}},
        {R"(back\slash \\\\ \\")", {"back\\slash", "\\\\\\\\", "\\"}},
        {R"(a\\\"b)", {"a\\\"b"}},
        {R"($HOME ; | & * 'single' `x` <in >out)",
         {"$HOME", ";", "|", "&", "*", "'single'", "`x`", "<in", ">out"}},
        {R"("unterminated quote)", {"unterminated quote"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CMDHelper::SplitArguments(c.param), c.arguments) << c.param;
}

class CMDHelperRunTest : public ::testing::Test {
protected:
    // Members are built before this body and destroyed after the destructor's, so the data path
    // never names a directory that is already gone.
    CMDHelperRunTest() { Device::SetPersistentDataPath(dir.path); }
    ~CMDHelperRunTest() override { Device::SetPersistentDataPath({}); }
    TempDir dir;
    LogCapture log;
};

TEST_F(CMDHelperRunTest, ShellCharactersReachTheProgramUnchangedInTheDataDirectory) {
    // sh is the program here, and it writes each argument it was given, bracketed, to a file.
    const std::string script =
        R"(-c "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt; pwd > pwd.txt" sh)";
    // Splitting removes the outer quotes and turns each \" of the script into a plain quote for
    // sh. The sh after the script becomes $0, so "$@" begins with $HOME.
    int status = CMDHelper::RunCommand("sh", script + R"( $HOME ";" "|" * "two words" 'single' `id` "a\"b")",
                                       nullptr, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.Read("args.txt"), R"([$HOME][;][|][*][two words]['single'][`id`][a"b])");
    // The temporary path may lead through a symbolic link, so it is resolved before it is compared
    // with what pwd printed.
    EXPECT_EQ(dir.Read("pwd.txt"), std::filesystem::canonical(dir.path).string() + "\n");
    EXPECT_FALSE(log.Contains("Callback1"));
}

TEST_F(CMDHelperRunTest, WaitsDrainsTheOutputAndThenCallsBack) {
    bool called = false;
    // The callback writes a plain local that is read right after the return, so RunCommand has to
    // finish the callback before it returns. A Linux pipe holds 64 KiB by default, so head would
    // block if nobody read its output.
    int status = CMDHelper::RunCommand(
        "head", "-c 2000000 /dev/zero", [&] { called = true; }, false);
    EXPECT_EQ(status, 0) << "two megabytes of output do not fill the pipe and stall it";
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains("head -c 2000000 /dev/zero"));
    EXPECT_TRUE(log.Contains("Callback1"));
    EXPECT_EQ(CMDHelper::RunCommand("sh", "-c \"exit 7\"", nullptr, true), 7);
    // A program that cannot be started raises an exception, which keeps it apart from a child that
    // ran and exited with a non-zero status.
    EXPECT_THROW(CMDHelper::RunCommand("no-such-program-here", "", nullptr, true), std::system_error);
}

class DownloadTest : public ::testing::Test {
protected:
    // The global client points at a member, so the destructor clears it before that member goes.
    // As http is declared last, it is also destroyed before the server.
    DownloadTest() { Http::SetClient(&http); }
    ~DownloadTest() override { Http::SetClient(nullptr); }
    TempDir dir;
    TestHttpServer server;
    HttpClient http;
};

TEST_F(DownloadTest, TheDownloaderReportsOnItsOwnThreadAndCompletesAfterOnDone) {
    Reply file = Reply::Text(200, std::string(300000, 'z'));
    file.contentType = "application/octet-stream";  // sent as it is, not compressed
    server.Answer("/file", file);
    FileDownloader downloader;
    // The callbacks run on the download thread, hence the atomics and the promise.
    std::atomic<std::uint64_t> lastReceived{0};
    std::promise<std::pair<DownloadCompletion, bool>> done;
    const std::thread::id caller = std::this_thread::get_id();
    // Starts true and drops to false for good if a progress call comes on the caller's thread. It
    // would stay true with no call at all, but the check of lastReceived shows that one came.
    std::atomic<bool> offThread{true};
    downloader.DownloadFile(
        server.Url("/file"), (dir.path / "file.bin").string(),
        [&](const DownloadProgress& p) {
            offThread = offThread && std::this_thread::get_id() != caller;
            lastReceived = p.bytesReceived;
        },
        [&](const DownloadCompletion& c) {
            done.set_value({c, downloader.DownloadCompleted()});
        });
    // The future is ready while onDone may still be running, so the loop below waits for the
    // completed flag. The lambdas hold references to these locals, which must outlive the
    // download.
    auto [completion, completedDuringOnDone] = done.get_future().get();
    EXPECT_EQ(completion.error, "");
    EXPECT_FALSE(completion.cancelled);
    EXPECT_FALSE(completedDuringOnDone) << "the flag is set after onDone returned";
    while (!downloader.DownloadCompleted()) std::this_thread::yield();
    EXPECT_EQ(lastReceived, 300000u);
    EXPECT_TRUE(offThread);
    EXPECT_EQ(dir.Read("file.bin").size(), 300000u);
}

TEST_F(DownloadTest, AFailedDownloadLeavesThePreviousFile) {
    // The target exists beforehand, so the test can tell an untouched file from one emptied or
    // replaced by the error reply.
    dir.Write("file.bin", "previous");
    server.Answer("/file", Reply::Text(404));
    FileDownloader downloader;
    std::promise<DownloadCompletion> done;
    downloader.DownloadFile(server.Url("/file"), (dir.path / "file.bin").string(), nullptr,
                            [&](const DownloadCompletion& c) { done.set_value(c); });
    EXPECT_EQ(done.get_future().get().error, "HTTP 404");
    EXPECT_EQ(dir.Read("file.bin"), "previous");
}

TEST_F(DownloadTest, BlockingGetsSendTheBrowserUserAgent) {
    // The two escaped bytes are é in UTF-8, so the text is six bytes long and must come back
    // without any conversion.
    server.Answer("/page", Reply::Text(200, "h\xc3\xa9llo"));
    server.Answer("/down", Reply::Text(503));
    EXPECT_EQ(NetworkManager::GetWWW(server.Url("/page")), "h\xc3\xa9llo");
    EXPECT_EQ(server.ReceivedRequests()[0].Header("User-Agent"), NetworkManager::USER_AGENT);
    EXPECT_THROW(NetworkManager::GetWWW(server.Url("/down")), NetworkError);

    // The old content is longer than the six new bytes, so a write that did not shorten the file
    // would leave a visible tail.
    dir.Write("saved.txt", "a much longer previous content of the file");
    NetworkManager::SaveLinkToFile(server.Url("/page"), (dir.path / "saved.txt").string());
    EXPECT_EQ(dir.Read("saved.txt"), "h\xc3\xa9llo") << "exactly the downloaded bytes";
    EXPECT_EQ(server.ReceivedRequests()[1].Header("User-Agent"), NetworkManager::USER_AGENT);
    EXPECT_THROW(NetworkManager::SaveLinkToFile(server.Url("/down"), (dir.path / "saved.txt").string()),
                 NetworkError);
    EXPECT_EQ(dir.Read("saved.txt"), "h\xc3\xa9llo") << "a failure leaves the file as it was";
    // Neither the successful save nor the failed one may leave a temporary file beside the target.
    EXPECT_EQ(dir.FileNames(), std::set<std::string>{"saved.txt"});
}

}  // namespace
