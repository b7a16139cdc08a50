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
    // Starts the server; name() is empty when it did not come up.
    OwnDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = fork();
        if (server_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes connections.
        pollfd p{fds[0], POLLIN, 0};
        char number[16] = {};
        if (server_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], number, sizeof number - 1) > 0)
            name_ = ":" + std::to_string(std::atoi(number));
        close(fds[0]);
    }
    ~OwnDisplay() {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    const std::string& name() const { return name_; }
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
    pid_t server_ = -1;
    std::string name_;
};

}  // namespace desktop_test
