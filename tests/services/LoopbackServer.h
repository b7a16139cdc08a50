// A real HTTP server on the loopback interface that records what it is sent.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Records the target (path and query, as sent) of every request.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            targets_.push_back(req.target);
            res.set_content("", "image/gif");
        });
        // One request a connection: the worker's idle connection must not
        // keep the server from stopping.
        server_.set_keep_alive_max_count(1);
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    // The targets once `n` have arrived, or what came within a few seconds.
    std::vector<std::string> await(std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (targets_.size() >= n) return targets_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // What has arrived so far.
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port); }

    int port = 0;

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
};
