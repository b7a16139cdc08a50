// The scene-file entry points.
//
//   parseScene      text to a checked plan (Reader.cpp, Checker*.cpp)
//   readSceneFile   a regular file's text to a checked plan
//   sceneName       the plan's scene name
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "engine/scene/Checker.h"
#include "platform/Log.h"

namespace engine {

void SceneFileDeleter::operator()(SceneFile* f) const { delete f; }

SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors) {
    SceneFilePtr file(new SceneFile);
    file->fileName = fileName;
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        errors.push_back(Log::masked(file->fileName + ": file too large"));
        return nullptr;
    }

    scenefile::Tree tree;
    std::string syntaxError;
    std::uint32_t errorLine = 0;
    if (!scenefile::parseTree(text, tree, syntaxError, errorLine)) {
        errors.push_back(
            Log::masked(file->fileName + ":" + std::to_string(errorLine) + ": syntax error: " + syntaxError));
        return nullptr;
    }

    file->name = std::filesystem::path(std::string(fileName)).stem().string();
    scenefile::Checker checker(tree, *file);
    checker.run();
    if (checker.report(errors)) return nullptr;
    file->arena = std::move(tree.arena);
    return file;
}

SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    // Opened without blocking and checked on the open descriptor: a FIFO must
    // not wait for a writer, and a directory or device is no scene, whatever
    // the path named a moment earlier.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errors.push_back(Log::masked(file.string() + ": cannot open"));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errors.push_back(Log::masked(file.string() + ": not a regular file"));
        return nullptr;
    }
    if (static_cast<std::uint64_t>(st.st_size) >= std::numeric_limits<std::uint32_t>::max()) {
        ::close(fd);
        errors.push_back(Log::masked(file.string() + ": file too large"));
        return nullptr;
    }
    std::string text;
    bool ok = true;
    if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) {
        errors.push_back(Log::masked(file.string() + ": cannot read"));
        return nullptr;
    }
    return parseScene(text, file.string(), errors);
}

const std::string& sceneName(const SceneFile& file) { return file.name; }

}  // namespace engine
