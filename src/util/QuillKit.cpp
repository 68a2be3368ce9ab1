/*
 * Runs external programs and fetches HTTP resources, either in the background or while the caller
 * waits. RunCommand splits its parameter string, spawns the program with standard output on a
 * pipe, reads that pipe to its end, then collects the exit status and runs the callback. A
 * background download shares one state object between the downloader and the callbacks handed to
 * the HTTP client. Both blocking fetches go through one helper that turns an unsuccessful response
 * into an exception.
 */
#include "util/QuillKit.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/engine/Debug.h"

extern char** environ;

namespace QuillKit {

// Scans once from left to right. inArgument is tracked apart from current because an argument may
// be empty: a pair of quotes sets the flag without adding a character, so the next blank still
// pushes an empty string, while a run of blanks pushes nothing.
std::vector<std::string> CMDHelper::SplitArguments(std::string_view param) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < param.size(); ++i) {
        const char c = param[i];
        if (c == '\\') {
            size_t run = std::min(param.find_first_not_of('\\', i), param.size()) - i;
            const bool beforeQuote = i + run < param.size() && param[i + run] == '"';
            // Three backslashes and a quote give run = 3: one backslash is appended, then the odd
            // count adds a literal quote and steps onto it, so the loop's increment passes it.
            // With two, one backslash is appended and the quote is left for the next pass, which
            // toggles quoted.
            current.append(beforeQuote ? run / 2 : run, '\\');
            i += run - 1;
            if (beforeQuote && run % 2 == 1) {
                current += '"';
                ++i;
            }
            inArgument = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank behind it to push it; an unclosed quote also ends here, with
    // the remaining text in one argument.
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

int CMDHelper::RunCommand(const std::string& exePath, const std::string& param,
                          const std::function<void()>& callback, bool /*isSilent*/) {
    Debug::Log(exePath + " " + param);
    std::vector<std::string> arguments = SplitArguments(param);
    // The entries point into exePath and the strings of arguments, so both must stay unchanged
    // until the spawn call; the null entry marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exePath.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::filesystem::path directory = Device::PersistentDataPath();
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);

    int output[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the started program; the copy that dup2
    // puts on standard output does not inherit the flag and stays open.
    if (pipe2(output, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child = 0;
    const int failed = posix_spawnp(&child, exePath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see end of file, even
    // after the child exits.
    close(output[1]);
    if (failed != 0) {
        close(output[0]);
        throw std::system_error(failed, std::generic_category(), "cannot start " + exePath);
    }
    // The pipe is emptied before waiting, since a child that fills it would block in write while
    // the parent blocks in waitpid.
    char buffer[4096];
    while (true) {
        ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3; a child killed by signal 9 gives 128 + 9 = 137.
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (callback) {
        Debug::Log("Callback1");
        callback();
    }
    return exitStatus;
}

struct FileDownloader::State {
    // Starts true, so a downloader that has not been used yet counts as completed.
    std::atomic<bool> completed{true};
    std::function<void(const DownloadProgress&)> onProgress;
    std::function<void(const DownloadCompletion&)> onDone;
};

FileDownloader::FileDownloader() : _state(std::make_shared<State>()) {}

void FileDownloader::DownloadFile(const std::string& address, const std::string& location,
                                  std::function<void(const DownloadProgress&)> onProgress,
                                  std::function<void(const DownloadCompletion&)> onDone) {
    // A fresh state per download: a late callback of an earlier one cannot touch this one.
    _state = std::make_shared<State>();
    _state->onProgress = std::move(onProgress);
    _state->onDone = std::move(onDone);
    _state->completed = false;
    auto finish = [state = _state](const DownloadCompletion& result) {
        if (state->onDone) state->onDone(result);
        state->completed = true;
    };
    HttpClient* http = Http::Client();
    if (http == nullptr) return finish({false, "HTTP is not available"});
    HttpRequest request;
    request.url = address;
    request.saveTo = location;
    request.timeoutSeconds = 3600;
    request.onProgress = [state = _state](std::uint64_t received, std::uint64_t total) {
        if (!state->onProgress) return;
        // An unknown total gives 0 instead of a division by zero; 512 of 2048 bytes gives 25.
        int percent = total > 0 ? static_cast<int>(received * 100 / total) : 0;
        state->onProgress({received, total, percent});
    };
    http->Send(
        std::move(request),
        [finish](const HttpResponse& response) {
            finish({response.cancelled, response.ErrorText()});
        },
        HttpClient::Delivery::WorkerThread);
}

bool FileDownloader::DownloadCompleted() const {
    return _state->completed.load();
}

namespace {

HttpResponse BlockingGet(const std::string& uri, const std::filesystem::path& saveTo = {}) {
    HttpRequest request;
    request.url = uri;
    request.userAgent = std::string(NetworkManager::USER_AGENT);
    request.saveTo = saveTo;
    HttpResponse response = HttpClient::Perform(request);
    if (!response.Succeeded()) throw NetworkError(uri + ": " + response.ErrorText());
    return response;
}

}  // namespace

std::string NetworkManager::GetWWW(const std::string& uri) {
    return BlockingGet(uri).body;
}

void NetworkManager::SaveLinkToFile(const std::string& uri, const std::string& path) {
    BlockingGet(uri, path);
}

}  // namespace QuillKit
