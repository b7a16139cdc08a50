// The content root (engine/ContentRoot.h).
#include "engine/ContentRoot.h"

namespace engine::content {

namespace {
std::filesystem::path& current() {
    static std::filesystem::path dir = "content";
    return dir;
}
}  // namespace

const std::filesystem::path& root() { return current(); }

void setRoot(const std::filesystem::path& dir) { current() = dir; }

bool resolve(std::string_view relative, std::filesystem::path& out, std::string& error) {
    const std::filesystem::path written{std::string(relative)};
    if (relative.empty()) {
        error = "empty content path";
        return false;
    }
    if (written.has_root_path()) {
        error = "content path \"" + std::string(relative) + "\" is absolute; write it relative to the content root";
        return false;
    }
    // Walk the steps: a ".." may go back down what was written before it,
    // never above the root itself.
    int depth = 0;
    for (const auto& step : written) {
        if (step == "..") {
            if (--depth < 0) {
                error = "content path \"" + std::string(relative) + "\" leaves the content root";
                return false;
            }
        } else if (step != "." && !step.empty()) {
            ++depth;
        }
    }
    out = current() / written.lexically_normal();
    return true;
}

}  // namespace engine::content
