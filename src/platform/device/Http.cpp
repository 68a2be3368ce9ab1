// HTTP over libcurl, in sections:
//   libcurl      loading it at run time, and small helpers for headers, origins and files
//   Responses    what an answer tells: its error, headers and Retry-After
//   Transfers    one request in flight: its easy handle, headers, body or file, limits and redirects
//   The client   the worker thread that runs the transfers, the delivery of completions, the shutdown
//   The facade   Http::Get/Post/Send on the current client, and HttpEvents' part in the frame
#include "platform/device/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"

// libcurl -------------------------------------------------------------------------------------------------

namespace {

// Errors a request can get without an answer from a server. REFUSED goes to one sent after
// Shutdown has begun, CANCELLED to one that had been accepted and was then stopped. Only the
// cancelled ones also get response.cancelled set.
const char* const CANCELLED = "cancelled: the program is exiting";
const char* const REFUSED = "refused: HTTP is shutting down";
const char* const OFFLINE = "the device is offline";

// libcurl, with the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH), is loaded by the HTTP
// thread once there is something to send, not with the program, which then starts and shows its first
// frame that much sooner; a first use elsewhere waits for it.
// Its functions, named as in libcurl without the curl_:
// clang-format off
#define SINKHOLE_CURL_FUNCTIONS(X)                                                                        \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_perform)            \
    X(easy_strerror) X(slist_append) X(slist_free_all) X(multi_init) X(multi_cleanup) X(multi_add_handle) \
    X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll) X(multi_wakeup) X(url)       \
    X(url_set) X(url_get) X(url_cleanup) X(free) X(getdate)
// clang-format on

struct CurlLibrary {
// The curl headers serve for the types alone: each member is a pointer of the matching function's
// type, null until Curl() has filled it. A function added to the list above is declared and looked
// up by the same entry.
#define SINKHOLE_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    SINKHOLE_CURL_FUNCTIONS(SINKHOLE_CURL_POINTER)
#undef SINKHOLE_CURL_POINTER
    std::string failure;  // why the functions are missing; empty when they are all there
};

constexpr const char* CURL_LIBRARY = "libcurl.so.4";

// Loads and starts libcurl, once a run; it stays loaded for the rest of it.
const CurlLibrary& Curl() {
    // A function-local static, so a second thread that gets here during the load waits for it, and
    // a failed load is remembered rather than tried again. Callers check failure before calling
    // through any pointer.
    static const CurlLibrary library = [] {
        CurlLibrary loaded;
        void* handle = dlopen(CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            loaded.failure = std::string("cannot load libcurl: ") + dlerror();
            return loaded;
        }
        std::string missing;
// Collects the missing names rather than stopping at the first, so one message tells all that an
// unsuitable library lacks. global_init runs only when none is missing, and before any caller can
// reach the other functions.
#define SINKHOLE_CURL_LOAD(name)                                                         \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, "curl_" #name)); \
    if (loaded.name == nullptr) missing += " curl_" #name;
        SINKHOLE_CURL_FUNCTIONS(SINKHOLE_CURL_LOAD)
#undef SINKHOLE_CURL_LOAD
        if (!missing.empty())
            loaded.failure = std::string(CURL_LIBRARY) + " lacks" + missing;
        else
            loaded.global_init(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return library;
}

// The prefix must be given in lower case, since only the text is lowered: "FILE:/tmp/a" starts
// with "file:", but nothing would match a prefix of "FILE:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // libcurl hands over header lines with their line ending, so CR and LF go from the back as
    // well as blanks. The result is a view into the caller's text and is good only as long as that
    // text.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// "scheme://host:port" of an address, with the scheme's port when none is given; empty when unreadable.
// Called only where libcurl is loaded.
std::string Origin(const char* url) {
    const CurlLibrary& curl = Curl();
    CURLU* parsed = curl.url();
    std::string origin;
    char* parts[3] = {};
    if (curl.url_set(parsed, CURLUPART_URL, url, CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl.url_get(parsed, CURLUPART_SCHEME, &parts[0], CURLU_DEFAULT_SCHEME) == CURLUE_OK &&
        curl.url_get(parsed, CURLUPART_HOST, &parts[1], 0) == CURLUE_OK &&
        curl.url_get(parsed, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT) == CURLUE_OK)
        origin = std::string(parts[0]) + "://" + parts[1] + ":" + parts[2];
    // The parts are strings allocated by libcurl and must go back through its own free. Those not
    // reached after a failed step are still null, which it accepts.
    for (char* part : parts) curl.free(part);
    curl.url_cleanup(parsed);
    return origin;
}

// The address as logged: without a user name, a password or a query, any of which may carry a key.
std::string ShownAddress(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = url.find("://");
    const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t at = url.substr(authority, url.find('/', authority) - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority)) + std::string(url.substr(authority + at + 1));
}

std::string Seconds(std::chrono::duration<double> elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", elapsed.count());
    return text;
}

// The file lies in the target's own directory so that the later rename stays within one file
// system and replaces the target in one step. Process id and counter keep two downloads of the
// same target apart, as in "map.bin.part-4242-0" and "map.bin.part-4242-1".
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

}  // namespace

// Responses -----------------------------------------------------------------------------------------------

const std::string& HttpRequest::DefaultUserAgent() {
    // Joined by the preprocessor's rules for adjacent literals, so SINKHOLE_VERSION has to be
    // defined as a quoted string.
    static const std::string agent = "Sinkhole/" SINKHOLE_VERSION " (Linux)";
    return agent;
}

// A transport error takes precedence over the status. Any status outside 200 to 299 counts as an
// error, so 404 gives "HTTP 404" and an unfollowed 302 gives "HTTP 302"; an empty text means
// success.
std::string HttpResponse::ErrorText() const {
    if (!transportError.empty()) return transportError;
    if (status >= 200 && status < 300) return {};
    return "HTTP " + std::to_string(status);
}

// Names are compared exactly, which works because OnHeader stores them in lower case. With a
// repeated header the first one wins. The view points into this response and ends with it.
std::optional<std::string_view> HttpResponse::Header(std::string_view lowerCaseName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName) return value;
    return std::nullopt;
}

// The header holds either seconds or an HTTP date. "120" gives 120; more than nine digits give 1e9
// without being parsed, so that no length of number can make stod throw. A date becomes the
// seconds from now by this machine's clock, and 0 when it has passed. Reading a date needs
// libcurl, so the first use may wait for it to load.
std::optional<double> HttpResponse::RetryAfterSeconds() const {
    std::optional<std::string_view> value = Header("retry-after");
    if (!value || value->empty()) return std::nullopt;
    std::string text(*value);
    if (text.find_first_not_of("0123456789") == std::string::npos)
        return text.size() > 9 ? 1e9 : std::stod(text);
    const CurlLibrary& curl = Curl();
    if (!curl.failure.empty()) return std::nullopt;
    time_t when = curl.getdate(text.c_str(), nullptr);
    if (when < 0) return std::nullopt;
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}

// One transfer: its request, the easy handle and what has arrived.
// Transfers -----------------------------------------------------------------------------------------------

struct HttpClient::Transfer {
    // The handle keeps raw pointers into this object: the address of the object itself, the error
    // buffer, the header list and the POST body. A Transfer must therefore stay where it is from
    // Configure until its handle is cleaned up; the client moves only the unique_ptr that owns it.
    HttpRequest request;
    HttpCallback done;
    Delivery delivery = Delivery::MainThread;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Open only while a download is being written; null means the body goes to memory, or that
    // CloseFile has already settled the file.
    std::FILE* file = nullptr;
    std::filesystem::path tempFile;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
    std::string origin;  // of the request's own address, while it carries headers of its own
    bool redirectRefused = false;
    std::chrono::steady_clock::time_point started;  // handed to curl
    bool answered = false;                          // a header line has come
    bool warnedSlow = false;

    // "GET http://host:port/path", for the log.
    std::string Shown() const { return request.method + " " + ShownAddress(request.url); }
    void LogCancelled(std::string_view when) const {
        Debug::LogWarning("Http: cancelled at exit " + std::string(when) + ": " + Shown());
    }

    // The handle goes before the header list it refers to. A file still open here belongs to a
    // transfer that did not finish, so its temporary is removed; after Complete or Fail there is
    // nothing left to close.
    ~Transfer() {
        // A handle or a list means libcurl is loaded.
        if (easy != nullptr) Curl().easy_cleanup(easy);
        if (headerList != nullptr) Curl().slist_free_all(headerList);
        CloseFile(false);
    }

    // Returning fewer bytes than were offered makes libcurl stop with a write error, which is how
    // both a full disk and a body over the limit end the transfer. The limit applies to bodies
    // kept in memory, not to files. With a limit of 10, 8 bytes held and 5 arriving, 13 is too
    // many: cutLongBody keeps 2 more, making exactly 10, and without it Complete discards the
    // body.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * count;
        if (t->file != nullptr) return std::fwrite(data, 1, bytes, t->file);
        if (t->response.body.size() + bytes > t->request.maxBodyBytes) {
            t->tooLarge = true;
            if (t->request.cutLongBody)
                t->response.body.append(data, t->request.maxBodyBytes - t->response.body.size());
            return 0;
        }
        t->response.body.append(data, bytes);
        return bytes;
    }

    // Called once for each header line. "Retry-After: 120" is stored as "retry-after" and "120";
    // the blank line that ends the headers has no colon and is passed over. Splitting at the first
    // colon keeps later ones in the value.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        t->answered = true;
        std::string_view line(data, size * count);
        // Each response of a redirect chain starts with its status line; keep the last one's headers.
        if (line.starts_with("HTTP/")) {
            t->response.headers.clear();
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            std::string name(Trim(line.substr(0, colon)));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            t->response.headers.emplace_back(std::move(name), std::string(Trim(line.substr(colon + 1))));
        }
        // Any other count would make libcurl abort the transfer.
        return size * count;
    }

    // Runs on the thread that drives the transfer: the worker, or the caller of Perform. The total
    // is 0 while the size is unknown, and returning nonzero would abort the transfer.
    static int OnProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        t->request.onProgress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
        return 0;
    }

    // Our headers may hold a key: curl would send them wherever a redirect points, even to another server
    // or over plain http, so a redirect that leaves the request's own origin is not followed.
    static int OnRequest(void* self, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(self);
        char* url = nullptr;
        // libcurl asks before each request it sends, the first included, once the connection is
        // made. The effective address is then the one about to be requested, so aborting here
        // comes before any header has gone out.
        Curl().easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        if (url == nullptr || Origin(url) != t->origin) {
            t->redirectRefused = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    // Sets the handle up; returns an error text when it cannot be.
    std::string Configure() {
        const CurlLibrary& curl = Curl();
        if (!curl.failure.empty()) return curl.failure;
        easy = curl.easy_init();
        if (easy == nullptr) return "could not start a transfer";
        const bool post = request.method == "POST";
        if (!post && request.method != "GET") return "unsupported method " + request.method;
        // Opened before any transfer, so a target that cannot be written fails at once. An early
        // return below leaves the file and the handle to Fail and the destructor.
        if (!request.saveTo.empty()) {
            tempFile = TemporaryBeside(request.saveTo);
            file = std::fopen(tempFile.c_str(), "wb");
            if (file == nullptr) return "cannot write " + tempFile.string();
        }
        // easy_setopt is variadic and converts nothing: numbers must be passed as long or
        // curl_off_t, as the option demands, hence the L suffixes and the casts below.
        curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl.easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // Transfers run off the main thread, where libcurl must not use signals for its timeouts.
        curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // Narrower than the line above: a file: address may be asked for directly, but a server
        // cannot redirect a request to a local file.
        curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
        curl.easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));
        curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connectTimeoutSeconds * 1000));
        // Seconds become whole milliseconds, 2.5 giving 2500. This limit covers the whole
        // transfer, body included, while the one above covers only connecting; 0 here means no
        // limit.
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
        curl.easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
        curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl.easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl.easy_setopt(easy, CURLOPT_HEADERDATA, this);
        if (request.onProgress) {
            curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
            curl.easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        }
        if (post) {
            curl.easy_setopt(easy, CURLOPT_POST, 1L);
            // POSTFIELDS does not copy: libcurl reads request.body while it sends, so the body
            // must not change until the transfer ends. The explicit size lets it hold zero bytes.
            curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        for (const auto& [name, value] : request.headers) {
            std::string line = name + ": " + value;
            // A line break would end this header and turn the rest of its value into further lines
            // of the request.
            if (line.find_first_of("\r\n") != std::string::npos)
                return "header " + name + " holds a line break";
            headerList = curl.slist_append(headerList, line.c_str());
        }
        // Only requests with headers of their own are held to their origin; the others may follow
        // redirects to any http or https server, up to maxRedirects.
        if (headerList != nullptr) {
            curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
            origin = Origin(request.url.c_str());
            curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnRequest);
            curl.easy_setopt(easy, CURLOPT_PREREQDATA, this);
        }
        return {};
    }

    // Fills in the response once curl is done with the handle.
    void Complete(CURLcode result) {
        // The status came before the body that was cut short.
        if (result == CURLE_WRITE_ERROR && tooLarge && request.cutLongBody) result = CURLE_OK;
        // Our own callbacks stop a transfer with a general libcurl error, so their flags are
        // checked first to give the real reason. Status and body are cleared on failure, but
        // headers already received stay.
        if (result != CURLE_OK) {
            std::string text = Curl().easy_strerror(result);
            if (tooLarge)
                text = "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
            else if (redirectRefused)
                text = "a redirect to another server was not followed: the request carries headers";
            else if (errorBuffer[0] != '\0')
                text += std::string(": ") + errorBuffer;
            response.transportError = std::move(text);
            response.status = 0;
            response.body.clear();
        } else {
            Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            // A file: transfer has no status line and leaves the code at 0; 200 lets it count as a
            // success like any other.
            if (response.status == 0 && StartsWithNoCase(request.url, "file:")) response.status = 200;
        }
        CloseFile(response.Succeeded());
    }

    void Fail(std::string error) {
        response.transportError = std::move(error);
        CloseFile(false);
    }

    void CloseFile(bool keep) {
        if (file == nullptr) return;
        // Buffered data may reach the disk only on closing, so a full disk can show up here first.
        // The target is replaced only after a good close; in the other cases it keeps its old
        // content, and the temporary is removed.
        bool written = std::fclose(file) == 0;
        file = nullptr;
        std::error_code ignored;
        if (keep && written) {
            std::filesystem::rename(tempFile, request.saveTo, ignored);
            if (!ignored) return;
            response.transportError = "cannot replace " + request.saveTo.string() + ": " + ignored.message();
        } else if (keep) {
            response.transportError = "cannot write " + tempFile.string();
        }
        std::filesystem::remove(tempFile, ignored);
    }
};

// The client ----------------------------------------------------------------------------------------------

HttpClient::HttpClient(double slowAnswerSeconds)
    : _slowAnswer(slowAnswerSeconds), _thread([this] { Run(); }) {}

// The worker must have been joined before the multi handle it uses goes. The handle is null if
// nothing was ever sent or libcurl did not start, and Curl() is then not called, so exiting does
// not load the library.
HttpClient::~HttpClient() {
    Shutdown();
    if (void* multi = _multi.load()) Curl().multi_cleanup(static_cast<CURLM*>(multi));
}

void HttpClient::WakeWorker() {
    // Until the worker has made its multi handle it waits for the first transfer, or has not yet looked at
    // the queue.
    if (void* multi = _multi.load()) {
        Curl().multi_wakeup(static_cast<CURLM*>(multi));
        return;
    }
    // Through the mutex, so that a worker about to wait sees what changed before it.
    { std::lock_guard lock(_mutex); }
    _firstQueued.notify_one();
}

// May be called from any thread. A request refused here never reaches the worker: with
// WorkerThread delivery its callback runs on the sender's thread before Send returns, with
// MainThread delivery it waits for DeliverCompletions.
void HttpClient::Send(HttpRequest request, HttpCallback done, Delivery delivery) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->delivery = delivery;
    if (_refusing.load() || Device::IsOffline()) {
        transfer->Fail(_refusing.load() ? REFUSED : OFFLINE);
        Finish(std::move(transfer));
        return;
    }
    // Counted before it is queued, so that Shutdown cannot see zero while a transfer is on its way
    // to the worker.
    _inFlight.fetch_add(1);
    {
        std::lock_guard lock(_mutex);
        _queued.push_back(std::move(transfer));
    }
    WakeWorker();
}

// A WorkerThread callback runs right here, without the mutex, and holds up the other transfers
// while it does. A MainThread one is parked with its response until the next DeliverCompletions;
// without a callback the answer is dropped.
void HttpClient::Finish(std::unique_ptr<Transfer> transfer) {
    if (!transfer->done) return;
    if (transfer->delivery == Delivery::WorkerThread) {
        transfer->done(transfer->response);
        return;
    }
    std::lock_guard lock(_mutex);
    _completed.emplace_back(std::move(transfer->done), std::move(transfer->response));
    _hasCompleted.store(true, std::memory_order_release);
}

void HttpClient::DeliverCompletions() {
    // Lets a frame with nothing to deliver go by without taking the mutex.
    if (!_hasCompleted.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(_mutex);
        // Swapped out so that callbacks run without the mutex, which they need when they send
        // further requests. What completes meanwhile goes to _completed and waits for the next
        // call; the two vectors trade their storage back and forth.
        _delivering.swap(_completed);
        _hasCompleted.store(false, std::memory_order_relaxed);
    }
    for (auto& [done, response] : _delivering) done(response);
    _delivering.clear();
}

// Warns once for each transfer without a header line so far, and returns how long the worker may
// sleep before the next warning could fall due. With a threshold of 5 s, a transfer started 4.2 s
// ago gives 800 ms; with none pending the wait is the full second.
std::chrono::milliseconds HttpClient::WarnAboutSlowAnswers(
    const std::vector<std::unique_ptr<Transfer>>& running) {
    constexpr std::chrono::milliseconds LONGEST_WAIT{1000};
    const auto now = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait = LONGEST_WAIT;
    for (const auto& transfer : running) {
        if (transfer->answered || transfer->warnedSlow) continue;
        const auto due = transfer->started + _slowAnswer;
        if (now < due) {
            // Rounded up, so that the warning is not checked for a moment too early.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(due - now));
            continue;
        }
        transfer->warnedSlow = true;
        Debug::LogWarning("Http: no answer yet after " + Seconds(now - transfer->started) + ": " +
                          transfer->Shown());
    }
    return wait;
}

void HttpClient::Run() {
    {
        std::unique_lock lock(_mutex);
        _firstQueued.wait(lock, [this] { return !_queued.empty() || _stop.load(); });
        // Asked to stop before anything was sent: libcurl is never needed.
        if (_queued.empty()) return;
    }
    // The first request pays for loading libcurl here, on the worker, while its sender goes on.
    const CurlLibrary& curl = Curl();
    CURLM* multi = curl.failure.empty() ? curl.multi_init() : nullptr;
    // Without it every transfer fails, with the reason.
    const std::string unavailable = multi != nullptr       ? ""
                                    : curl.failure.empty() ? "libcurl does not start"
                                                           : curl.failure;
    if (!unavailable.empty()) Debug::LogError("Http: no transfers can be made: " + unavailable);
    // From here on WakeWorker interrupts multi_poll instead of signalling the condition variable.
    // A wakeup that comes before the poll is not lost: the next poll then returns at once.
    _multi.store(multi);
    std::vector<std::unique_ptr<Transfer>> running;
    std::vector<std::unique_ptr<Transfer>> arrived;
    // The count drops only after Finish, so when Shutdown sees zero the WorkerThread callbacks
    // have already returned.
    auto end = [&](std::unique_ptr<Transfer> transfer) {
        Finish(std::move(transfer));
        _inFlight.fetch_sub(1);
    };
    for (;;) {
        {
            // Taken in one swap, so senders are not held up while Configure opens files and sets
            // up handles.
            std::lock_guard lock(_mutex);
            arrived.swap(_queued);
        }
        for (auto& transfer : arrived) {
            if (std::string error = unavailable.empty() ? transfer->Configure() : unavailable;
                !error.empty()) {
                transfer->Fail(std::move(error));
                end(std::move(transfer));
                continue;
            }
            curl.multi_add_handle(multi, transfer->easy);
            transfer->started = std::chrono::steady_clock::now();
            running.push_back(std::move(transfer));
        }
        arrived.clear();
        // Comes after the arrivals are added, so those are cancelled too. Each handle leaves the
        // multi handle before its Transfer, and with it the handle, is destroyed.
        if (_cancelAll.load()) {
            for (auto& transfer : running) {
                curl.multi_remove_handle(multi, transfer->easy);
                transfer->LogCancelled("after " +
                                       Seconds(std::chrono::steady_clock::now() - transfer->started) +
                                       (transfer->answered ? " of answer" : " without an answer"));
                transfer->Fail(CANCELLED);
                transfer->response.cancelled = true;
                end(std::move(transfer));
            }
            running.clear();
        }
        int stillRunning = 0;
        if (multi != nullptr) curl.multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = multi != nullptr ? curl.multi_info_read(multi, &left) : nullptr) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = std::find_if(running.begin(), running.end(),
                                      [&](const auto& t) { return t->easy == message->easy_handle; });
            if (found == running.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(*found);
            running.erase(found);
            curl.multi_remove_handle(multi, transfer->easy);
            transfer->Complete(message->data.result);
            end(std::move(transfer));
        }
        // The queue is checked again under the mutex: a transfer queued since the swap above gets
        // another round instead of being left behind.
        if (_stop.load() && running.empty()) {
            std::lock_guard lock(_mutex);
            if (_queued.empty()) break;
        }
        // The poll ends on network activity, on a wakeup from Send or Shutdown, or when the next
        // slow-answer warning is due. Without a multi handle there is nothing to poll or wake, so
        // short sleeps take its place.
        const std::chrono::milliseconds wait = WarnAboutSlowAnswers(running);
        if (multi != nullptr)
            curl.multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Refuses new requests, gives those in flight up to the given seconds to finish, then cancels the
// rest and joins the worker. It blocks the caller throughout. A second call returns at once, which
// lets the destructor call it after an explicit one.
void HttpClient::Shutdown(double seconds) {
    if (_joined) return;
    _refusing.store(true);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (_inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    _cancelAll.store(true);
    _stop.store(true);
    WakeWorker();
    _thread.join();
    _joined = true;
    // A transfer queued from another thread while the worker was stopping never started.
    std::vector<std::unique_ptr<Transfer>> stranded;
    {
        std::lock_guard lock(_mutex);
        stranded.swap(_queued);
        // Answers not yet delivered on the main thread are dropped here, so their callbacks never
        // run after the shutdown.
        _completed.clear();
        _hasCompleted.store(false);
    }
    for (auto& transfer : stranded) {
        transfer->LogCancelled("before it was sent");
        transfer->Fail(CANCELLED);
        transfer->response.cancelled = true;
        _inFlight.fetch_sub(1);
        // With the worker gone, its callbacks are answered on the thread that shuts down; a
        // MainThread callback is not called.
        if (transfer->delivery == Delivery::WorkerThread && transfer->done)
            transfer->done(transfer->response);
    }
}

// Runs the transfer on the calling thread and blocks until it ends. It bypasses the queue and the
// in-flight count, so Shutdown neither waits for it nor cancels it.
HttpResponse HttpClient::Perform(const HttpRequest& request) {
    Transfer transfer;
    transfer.request = request;
    if (Device::IsOffline()) {
        transfer.Fail(OFFLINE);
        return transfer.response;
    }
    if (std::string error = transfer.Configure(); !error.empty()) {
        transfer.Fail(std::move(error));
        return transfer.response;
    }
    transfer.Complete(Curl().easy_perform(transfer.easy));
    return transfer.response;
}

// The facade ----------------------------------------------------------------------------------------------

namespace {
// Not owned: whoever sets it must reset it before the client is destroyed.
HttpClient* g_client = nullptr;
}

void Http::SetClient(HttpClient* client) {
    g_client = client;
}

HttpClient* Http::Client() {
    return g_client;
}

void Http::Send(HttpRequest request, HttpCallback done) {
    // Without an engine there is no frame to deliver in: a tool's request goes out and its answer is dropped.
    if (!Engine::HasCurrent()) {
        if (g_client != nullptr) g_client->Send(std::move(request), {}, HttpClient::Delivery::MainThread);
        return;
    }
    HttpEvents& events = Engine::Current().System<HttpEvents>();
    if (g_client == nullptr) {
        // Queued rather than called here, so a callback does not run inside the Send that it
        // belongs to.
        events.Fail(std::move(done), "HTTP is not available");
        return;
    }
    g_client->Send(std::move(request), std::move(done), HttpClient::Delivery::MainThread);
}

void Http::Get(std::string url, HttpCallback done) {
    HttpRequest request;
    request.url = std::move(url);
    Send(std::move(request), std::move(done));
}

// The Content-Type is a header of the request's own, so a post follows redirects only within its
// origin, whereas a plain Get may leave it.
void Http::Post(std::string url, std::string body, std::string contentType, HttpCallback done) {
    HttpRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.body = std::move(body);
    request.headers.emplace_back("Content-Type", std::move(contentType));
    Send(std::move(request), std::move(done));
}

void HttpEvents::Run() {
    // Comes first, so a failure raised by one of these callbacks is still reported in this same
    // run.
    if (HttpClient* client = Http::Client()) client->DeliverCompletions();
    if (_failures.empty()) return;
    // Moved out because a callback may send again and add to _failures during the loop; such a new
    // failure waits for the next run.
    auto failures = std::move(_failures);
    _failures.clear();
    for (auto& [done, error] : failures) {
        HttpResponse response;
        response.transportError = std::move(error);
        if (done) done(response);
    }
}

void HttpEvents::Fail(HttpCallback done, std::string error) {
    _failures.emplace_back(std::move(done), std::move(error));
}
