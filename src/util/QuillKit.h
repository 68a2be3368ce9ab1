#pragma once
// Small diagnostics, shell and download utilities.
//
//   QuillKit::QuillDebug::Log("...");                      // silenced: writes nothing
//   QuillKit::CMDHelper::RunCommand("convert", "in.png -resize \"50%\" out.png", nullptr, true);
//   std::string page = QuillKit::NetworkManager::GetWWW("https://example.com/");
//
// RunCommand, GetWWW and SaveLinkToFile block the calling thread (on the main thread they stall the
// frame); their failures are thrown to the caller. FileDownloader reports on the download's thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace QuillKit {

// A debug log that is switched off for good: every message is discarded.
class QuillDebug {
public:
    static constexpr bool isLog = false;
    static constexpr std::string_view PREFIX = "### [DEBUG]: ";

    static void Log(std::string_view) {}
    static void LogWarning(std::string_view) {}
    static void LogError(std::string_view) {}
};

class CMDHelper {
public:
    // Starts exePath (looked up on PATH when it has no slash) directly, never through a shell, in the
    // app's data directory, with the arguments split from `param`; drains and discards its standard
    // output, waits for it to exit and returns its exit status (128 + the signal when one ended it). Then,
    // when a callback is given, logs "Callback1" and runs it. isSilent has no meaning here: there is no
    // window to hide. Throws std::system_error when the program cannot be started.
    static int RunCommand(const std::string& exePath, const std::string& param,
                          const std::function<void()>& callback, bool isSilent);

    // How `param` becomes arguments:
    // - blanks (spaces and tabs) separate arguments;
    // - a double quote starts or ends a quoted stretch, in which blanks belong to the argument; the quotes
    //   themselves are dropped, and "" gives an empty argument;
    // - backslashes are literal, except before a double quote: 2n backslashes and a quote give n
    //   backslashes and the quote starts or ends a stretch; 2n+1 backslashes and a quote give n
    //   backslashes and a literal quote;
    // - nothing else is special: $ ` ' ; | & < > * ? ~ and the like reach the program as they are.
    static std::vector<std::string> SplitArguments(std::string_view param);
};

struct DownloadProgress {
    std::uint64_t bytesReceived = 0;
    std::uint64_t totalBytesToReceive = 0;  // 0 when the server did not say
    int progressPercentage = 0;
};
struct DownloadCompletion {
    bool cancelled = false;
    std::string error;  // empty when the file was saved
};

// One download into a file: written to a temporary file beside it and moved over it when the transfer
// succeeded, so a failed download leaves the previous file untouched.
class FileDownloader {
public:
    FileDownloader();

    // Starts the download and returns at once; the callbacks run on the download's thread, so a caller that
    // touches engine objects hands the work to the main thread itself. Failures come only through onDone.
    void DownloadFile(const std::string& address, const std::string& location,
                      std::function<void(const DownloadProgress&)> onProgress,
                      std::function<void(const DownloadCompletion&)> onDone);
    // False from the start of DownloadFile until onDone has returned.
    bool DownloadCompleted() const;

private:
    struct State;
    std::shared_ptr<State> _state;  // shared with the download, which may outlive this object
};

class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Blocking HTTP GETs sent with a desktop browser's user agent. A failed request or a non-success status
// throws NetworkError; an unwritable file too.
class NetworkManager {
public:
    static constexpr std::string_view USER_AGENT =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/60.0.3112.113 Safari/537.36";

    // The body, as the text it is (UTF-8).
    static std::string GetWWW(const std::string& uri);
    // The body becomes the file's contents, replacing what was there; a failure leaves the file untouched.
    static void SaveLinkToFile(const std::string& uri, const std::string& path);
};

}  // namespace QuillKit
