#pragma once
// Debian's Chromium, headless, driven through its DevTools protocol over a pipe (--remote-debugging-pipe:
// JSON messages ending in a NUL byte, commands on fd 3 and answers on fd 4), so no WebSocket client is
// needed. One page; everything it loads must be on 127.0.0.1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live/FeedCreative.h"

class HeadlessChromium {
public:
    static constexpr const char* BINARY = "/usr/bin/chromium";

    explicit HeadlessChromium(const std::filesystem::path& userDataDir) {
        signal(SIGPIPE, SIG_IGN);  // a browser that went away is an error of the call, not the end of the test
        int commands[2], answers[2];
        if (pipe(commands) != 0 || pipe(answers) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {BINARY,
                                         "--headless",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--hide-scrollbars",
                                         "--window-size=1200,1500",
                                         "--user-data-dir=" + userDataDir.string(),
                                         "--remote-debugging-pipe"};
        // Its sandbox needs user namespaces that a root shell in a container lacks; a user's run keeps it.
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("about:blank");
        _pid = fork();
        if (_pid == 0) {
            // Above any number the pipes may have, then into the two the browser reads and writes.
            int in = fcntl(commands[0], F_DUPFD, 10), out = fcntl(answers[1], F_DUPFD, 10);
            dup2(in, 3);
            dup2(out, 4);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            for (int fd = 5; fd < 1024; ++fd) close(fd);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(BINARY, argv.data());
            _exit(127);
        }
        close(commands[0]);
        close(answers[1]);
        _toBrowser = commands[1];
        _fromBrowser = answers[0];
        const std::string target = Call("Target.createTarget", {{"url", "about:blank"}}, false)["targetId"];
        _session = Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false)["sessionId"];
        Call("Page.enable", nlohmann::json::object());
        Call("Runtime.enable", nlohmann::json::object());
    }

    ~HeadlessChromium() {
        try {
            Call("Browser.close", nlohmann::json::object(), false);
        } catch (const std::exception&) {
            // It is stopped below either way.
        }
        close(_toBrowser);
        close(_fromBrowser);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // One command; its result, or an exception with the browser's error.
    nlohmann::json Call(const std::string& method, const nlohmann::json& params, bool onPage = true) {
        const int id = _nextId++;
        nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
        if (onPage) message["sessionId"] = _session;
        std::string text = message.dump();
        text.push_back('\0');
        if (write(_toBrowser, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("the browser does not take commands");
        for (;;) {
            nlohmann::json answer = nlohmann::json::parse(NextMessage());
            if (!answer.contains("id") || answer["id"] != id) continue;  // events, and answers to others
            if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
            return answer["result"];
        }
    }

    void Navigate(const std::string& url) { Call("Page.navigate", {{"url", url}}); }

    // The value of a script run in the page (awaiting a promise it gives).
    nlohmann::json Evaluate(const std::string& expression) {
        nlohmann::json result = Call("Runtime.evaluate",
                                     {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
        if (result.contains("exceptionDetails"))
            throw std::runtime_error("the page's script failed: " + result["exceptionDetails"].dump());
        return result["result"].value("value", nlohmann::json());
    }

    // Waits until the script's value is true (a script that fails counts as false); false after `seconds`.
    bool WaitFor(const std::string& condition, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // While the page is still loading, what the condition reads may not be there yet.
            if (Evaluate("(() => { try { return Boolean(" + condition + "); } catch (e) { return false; } })()") == true)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void Screenshot(const std::filesystem::path& file) {
        nlohmann::json shot = Call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}});
        std::optional<std::string> png = DecodeBase64(shot["data"].get<std::string>());
        if (!png) throw std::runtime_error("the screenshot is not base64");
        std::ofstream(file, std::ios::binary) << *png;
    }

private:
    std::string NextMessage() {
        for (;;) {
            if (size_t end = _buffer.find('\0'); end != std::string::npos) {
                std::string message = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return message;
            }
            pollfd wait{_fromBrowser, POLLIN, 0};
            if (poll(&wait, 1, 20'000) <= 0) throw std::runtime_error("the browser did not answer in 20 s");
            char chunk[65536];
            const ssize_t n = read(_fromBrowser, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the browser closed its pipe");
            _buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t _pid = -1;
    int _toBrowser = -1;
    int _fromBrowser = -1;
    int _nextId = 1;
    std::string _session;
    std::string _buffer;
};
