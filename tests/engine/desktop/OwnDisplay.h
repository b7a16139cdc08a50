// A display of a test's own: an Xvfb server that no other test draws on, so
// that a window manager, a destroyed window or a key press there reaches
// only the windows this test opens; and programs started on it in the
// background, to be acted on while they run.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace desktop_test {

// Whether `tool` is a program on the PATH.
inline bool haveTool(const std::string& tool) {
    return std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0;
}

// A shell command line started in the background; `exec` in front of its
// last program makes that program's process id the one kept here.
class Background {
public:
    explicit Background(const std::string& commandLine) {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status once it has ended, waiting at most `seconds`; -1 when
    // it died of a signal, or did not end in time (it is then killed).
    int wait(int seconds) {
        if (pid_ <= 0) return -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                stop();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class OwnDisplay {
public:
    // Starts the server; name() is empty when it did not come up. The
    // display number is chosen here and tried again when another server
    // holds it: servers that pick their own numbers side by side can take
    // the same one.
    OwnDisplay() {
        for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
            const int number = 300 + static_cast<int>((getpid() * 31 + attempt * 97) % 3000);
            if (start(number)) name_ = ":" + std::to_string(number);
        }
    }
    ~OwnDisplay() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (notify_ >= 0) close(notify_);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    const std::string& name() const { return name_; }
    // How the server stands: "running", or how it ended.
    std::string state() {
        if (server_ <= 0) return "not started";
        int status = 0;
        if (waitpid(server_, &status, WNOHANG) == 0) return "running";
        server_ = -1;
        return WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status))
                                 : "killed by signal " + std::to_string(WTERMSIG(status));
    }
    // `command` with this display, as a shell command line.
    std::string on(const std::string& command) const { return "DISPLAY=" + name_ + " " + command; }
    // What `command` prints on this display, its last line break cut off.
    std::string output(const std::string& command) const {
        std::string out;
        if (FILE* p = popen(on(command).c_str(), "r")) {
            char buf[256];
            while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

private:
    // True once a server on `number` says it takes connections.
    bool start(int number) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        server_ = fork();
        if (server_ == 0) {
            close(fds[0]);
            const std::string display = ":" + std::to_string(number), fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number and its line break come in two writes, and the server
        // ends itself when the second finds the pipe closed: the pipe stays
        // open as long as the server runs.
        notify_ = fds[0];
        std::string said;
        pollfd p{notify_, POLLIN, 0};
        char c = 0;
        while (server_ > 0 && said.find('\n') == std::string::npos && said.size() < 16 && poll(&p, 1, 20000) == 1 &&
               read(notify_, &c, 1) == 1)
            said += c;
        const bool up = said.find('\n') != std::string::npos && std::atoi(said.c_str()) == number;
        if (!up) {
            close(notify_);
            notify_ = -1;
        }
        if (!up && server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            server_ = -1;
        }
        return up;
    }

    pid_t server_ = -1;
    int notify_ = -1;  // the read end of the server's ready pipe
    std::string name_;
};

}  // namespace desktop_test
