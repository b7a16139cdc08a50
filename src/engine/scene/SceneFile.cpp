// The scene-file entry points.
//
//   readRegularFile  a regular file's text, never waiting on a FIFO
//   contentFiles     templates and level files under the content root
//   parseScene       text to a checked plan (Reader.cpp, Expand.cpp, Checker*.cpp)
//   readSceneFile    a regular file's text to a checked plan
//   sceneName        the plan's scene name
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "engine/ContentRoot.h"
#include "engine/scene/Checker.h"
#include "platform/Log.h"

namespace engine {

void SceneFileDeleter::operator()(SceneFile* f) const { delete f; }

bool readRegularFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    // Opened without blocking and checked on the open descriptor: a FIFO must
    // not wait for a writer, and a directory or device is no scene, whatever
    // the path named a moment earlier.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = file.string() + ": cannot open";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = file.string() + ": not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) >= std::numeric_limits<std::uint32_t>::max()) {
        ::close(fd);
        error = file.string() + ": file too large";
        return false;
    }
    text.clear();
    bool ok = true;
    if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            // A file that grows while it is read stops at the same bound.
            if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
                ::close(fd);
                error = file.string() + ": file too large";
                return false;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) error = file.string() + ": cannot read";
    return ok;
}

const ContentReader& contentFiles() {
    static const ContentReader reader{
        [](std::string_view written, std::string& shown, std::string& error) {
            std::filesystem::path path;
            if (!content::resolve(written, path, error)) return false;
            shown = path.string();
            return true;
        },
        [](const std::string& shown, std::string& text, std::string& error) {
            return readRegularFile(shown, text, error);
        }};
    return reader;
}

SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors,
                        const ContentReader* files) {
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
    scenefile::Checker checker(tree, *file, files ? *files : contentFiles());
    checker.run();
    if (checker.report(errors)) return nullptr;
    file->arena = std::move(tree.arena);
    return file;
}

SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string text, error;
    if (!readRegularFile(file, text, error)) {
        errors.push_back(Log::masked(error));
        return nullptr;
    }
    return parseScene(text, file.string(), errors);
}

const std::string& sceneName(const SceneFile& file) { return file.name; }

}  // namespace engine
