// libcurl multi on one worker thread. Requests are queued under a lock and
// woken into the multi handle; the worker marks each transfer finished with an
// atomic flag that the frame loop reads. The end of the process gives the
// transfers still running a short grace, then abandons them.
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"

namespace {

// Serves both as the handle the caller polls and as the worker's record, held by shared_ptr so
// that either side may let go first. The plain fields are set before the request is submitted;
// after that only the atomic `finished` changes.
struct Transfer final : Http::Request {
    std::string url;
    std::uint64_t doneFrame = 0;  // fixed frames: the frame from which it is done
    bool refused = false;
    std::atomic<bool> finished{false};

    bool isDone() const override;
};

// Read anew at each isDone(), so switching the mode also changes the answer for requests already
// made.
std::atomic<bool> g_onTransfer{false};
std::atomic<std::uint64_t> g_dropped{0}, g_finished{0};
// Counts a request from its acceptance in get() until finish(), so those still waiting in the
// worker's queue are included.
std::atomic<std::size_t> g_inFlight{0};

// Without an engine the frame is 0, so a request made then gets doneFrame 3 and, with fixed
// frames, is done once an engine reaches frame 3.
std::uint64_t currentFrame() { return engine::Engine::hasCurrent() ? engine::Engine::current().clock().frame : 0; }

// A refused request never reaches the worker, so it has to be done at once in both modes or its
// caller would wait for nothing. With fixed frames, a request made in frame 10 is done from frame
// 13 on, whatever the transfer does.
bool Transfer::isDone() const {
    if (refused) return true;
    if (g_onTransfer.load()) return finished.load();
    return currentFrame() >= doneFrame;
}

// Claiming every byte keeps the transfer going, as libcurl aborts when fewer are reported. Without
// a callback libcurl would write the body to standard output.
std::size_t discardBody(char*, std::size_t size, std::size_t n, void*) { return size * n; }

class Worker {
public:
    Worker() = default;
    ~Worker() {
        // Transfers still running get a short grace, then are abandoned.
        if (multi_) {
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(engine::http::kQuitGraceMilliseconds);
            // The worker keeps running during this wait. Queued requests count as in flight, so
            // one submitted just before the end gets its chance too.
            while (g_inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (multi_) curl_multi_wakeup(multi_);
        if (thread_.joinable()) thread_.join();
    }

    // The first request starts the worker, so a run that makes none has no thread.
    void submit(std::shared_ptr<Transfer> t) {
        {
            std::lock_guard lock(mutex_);
            start();
            queued_.push_back(std::move(t));
        }
        // The worker may be asleep in curl_multi_poll for up to a second. A wakeup sent while it
        // is not polling is kept by libcurl and ends the next poll at once, so the request is not
        // left waiting.
        curl_multi_wakeup(multi_);
    }

private:
    struct Running {
        CURL* easy;
        std::shared_ptr<Transfer> transfer;
    };

    // Under mutex_.
    void start() {
        // A set `multi_` marks the worker as started, which makes later calls do nothing.
        if (multi_) return;
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Up to 16 accepted transfers share these 2 connections; libcurl holds the others back
        // until one is free.
        curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxConnectionsOpt);
        // The caller still holds mutex_, so the new thread stops at its first lock until the
        // request that started it has been queued.
        thread_ = std::thread([this] { loop(); });
    }
    static constexpr long kMaxConnectionsOpt = engine::http::kMaxConnections;

    void add(std::shared_ptr<Transfer> t) {
        CURL* easy = curl_easy_init();
        // Finished straight away, so that the slot in g_inFlight is given back and a caller
        // waiting on the transfer is released.
        if (!easy) {
            finish(*t);
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Keeps libcurl from using signals for its timeouts, which is not workable with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, engine::http::kConnectTimeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, engine::http::kRequestTimeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, engine::http::kLowSpeedBytes);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, engine::http::kLowSpeedSeconds);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // allowed() has checked only this address. Following a redirect could lead to a host it
        // would refuse, so a redirect answer simply ends the transfer.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_multi_add_handle(multi_, easy);
        running_.push_back({easy, std::move(t)});
    }

    // Runs once for a transfer that ended, well or not, and pairs with the increment in get().
    // Transfers abandoned when the worker stops do not come through here.
    static void finish(Transfer& t) {
        t.finished.store(true);
        g_inFlight.fetch_sub(1);
        g_finished.fetch_add(1);
    }

    void loop() {
        std::vector<std::shared_ptr<Transfer>> incoming;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Takes the whole queue in one swap, so that the lock is free during the libcurl
                // calls and submit() does not wait for the network.
                incoming.swap(queued_);
            }
            for (auto& t : incoming) add(std::move(t));
            incoming.clear();
            int still = 0;
            curl_multi_perform(multi_, &still);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // Copied out because `msg` is no longer valid once the handle is removed from the
                // multi handle.
                CURL* easy = msg->easy_handle;
                auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.easy == easy; });
                curl_multi_remove_handle(multi_, easy);
                curl_easy_cleanup(easy);
                if (it != running_.end()) {
                    finish(*it->transfer);
                    running_.erase(it);
                }
            }
            int fds = 0;
            // Sleeps until a socket is ready, a libcurl timer is due, submit() or the destructor
            // wakes it, or a second has passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, &fds);
        }
        // Easy handles have to leave the multi handle and be freed before the multi handle itself
        // is cleaned up.
        for (Running& r : running_) {
            curl_multi_remove_handle(multi_, r.easy);
            curl_easy_cleanup(r.easy);
        }
        running_.clear();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }

    // Guards `stop_`, `queued_` and the one-time start.
    std::mutex mutex_;
    bool stop_ = false;
    std::vector<std::shared_ptr<Transfer>> queued_;
    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::vector<Running> running_;  // the worker's own
};

// Built by the first accepted request and destroyed at process exit, which is when the
// destructor's grace period runs.
Worker& worker() {
    static Worker w;
    return w;
}

std::mutex g_refusedMutex;
std::vector<std::string> g_refused;  // scheme and host of every refused address

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Checks the address; on refusal `why` says why and `where` is its scheme and
// host, credentials left out. Any credentials are registered with the log so
// that no line shows them.
bool allowed(std::string_view url, std::string& where, std::string& why) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) {
        where = std::string(url.substr(0, url.find_first_of("/?#")));
        // The comma operator sets `why` first and then returns false; the refusals below use the
        // same form.
        return why = "an address without a scheme", false;
    }
    const std::string scheme = lowered(url.substr(0, sep));
    std::string_view rest = url.substr(sep + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Splits at the last @, so one inside the password stays with the credentials: "a@b@host"
    // gives "a@b" and "host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        Log::registerSecret(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    where = scheme + "://" + std::string(authority);
    // Looks at the whole address, path included. The cast to unsigned keeps bytes above 0x7f from
    // counting as negative and being refused here.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return why = "a blank or control character", false;
    std::string host = lowered(authority);
    if (host.empty()) return why = "no host", false;
    // Drops the port. An IPv6 host has colons of its own, so it is cut after the bracket:
    // "[::1]:8080" gives "[::1]", and "localhost:8080" gives "localhost". With no closing bracket,
    // npos + 1 wraps to 0 and the host comes out empty.
    if (host.front() == '[') host = host.substr(0, host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    // Catches what the cut left empty, such as ":8080" or an unclosed bracket.
    if (host.empty()) return why = "no host", false;
    if (scheme == "https") return true;
    const bool loopback = host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
    if (scheme == "http" && loopback) return true;
    return why = scheme == "http" ? "plain http to a host that is not this machine" : "the scheme \"" + scheme + "\"",
           false;
}

}  // namespace

namespace engine::http {
void completeOnTransfer(bool on) { g_onTransfer.store(on); }
std::uint64_t droppedCount() { return g_dropped.load(); }
std::uint64_t finishedCount() { return g_finished.load(); }
void resetRefusals() {
    std::lock_guard lock(g_refusedMutex);
    g_refused.clear();
}
}  // namespace engine::http

namespace Http {

// Returns a request in every case, never null. One that was refused or dropped is already done and
// is not told apart from a finished one by isDone().
std::shared_ptr<Request> get(std::string_view url) {
    auto t = std::make_shared<Transfer>();
    t->doneFrame = currentFrame() + engine::http::kHttpDoneFrames;
    std::string where, why;
    if (!allowed(url, where, why)) {
        t->refused = true;
        bool first = false;
        {
            // Only the first refusal of a scheme and host is logged, however many paths are tried
            // there. The lock is released before the logging.
            std::lock_guard lock(g_refusedMutex);
            if (std::find(g_refused.begin(), g_refused.end(), where) == g_refused.end()) {
                g_refused.push_back(where);
                first = true;
            }
        }
        if (first) Log::error("http: refused " + where + ": " + why + "; nothing is sent there");
        return t;
    }
    // Counts first and tests the earlier value, so two threads cannot both take the last slot.
    // With 15 in flight the request becomes the 16th; with 16 the increment is undone and the
    // request dropped.
    if (g_inFlight.fetch_add(1) >= engine::http::kMaxInFlight) {
        g_inFlight.fetch_sub(1);
        g_dropped.fetch_add(1);
        t->refused = true;
        return t;
    }
    t->url = std::string(url);
    worker().submit(t);
    return t;
}

}  // namespace Http
