// The player's preferences kept in one plain text file, written so that a
// crash, a kill at any moment or a damaged file never costs stored progress.
//
// File format (UTF-8 text, one entry per line, each line ends with '\n'):
//
//     # surgeon preferences, one key=value per line
//     Level=1
//     UnlockedLevels=1
//
//   - Lines are sorted by key (byte order) so that two files diff well.
//   - A blank line (empty or only spaces/tabs) and a line starting with '#'
//     are ignored. A '\r' before the '\n' is accepted, so a file saved by a
//     Windows editor still reads, and so is a UTF-8 byte order mark at the start.
//   - The key is everything before the first '=' that is not escaped; the
//     value is everything after it: a 32-bit signed decimal integer, an
//     optional '-' and digits, nothing else (no spaces, no '+').
//   - Keys are arbitrary bytes. These are escaped so that any key round-trips:
//         \\  backslash        \=  '='           \#  '#' (needed only first on the line)
//         \n  newline          \r  carriage return   \t  tab
//         \xHH  any other control byte, and any byte that is not part of valid UTF-8
//     so the file itself is always valid text.
//   - Anything else is unreadable: a line that does not parse, a bad escape,
//     a value out of range, the same key twice, a control byte or invalid
//     UTF-8, a last line with no '\n' (a cut-off file would otherwise lose a
//     digit silently), and a file of zero bytes (the writer always writes the
//     header, so an empty file means a file system lost the contents).
//
// Writing: a dirty flush replaces <file> through the engine's file-writing
// seam (engine/fs/Files.h: <file>.tmp written, fsynced, renamed over <file>,
// the directory fsynced); then does the same for the last good copy <file>.bak
// (through <file>.bak.tmp). A failed flush is one error line; the flushes that
// fail after it say nothing more until one has worked. A rename either
// happened or not, so at every moment <file> holds the old or the new store,
// whole. A stale .tmp left by a kill is never read, and the next write
// replaces it. When <file> (or the copy) is a symbolic link, the file it leads
// to is the one replaced, through a .tmp beside it, so the link stays a link.
//
// A directory at the path is never the store: it is reported once, left as it
// is, and nothing is written there (the last good copy is still read).
//
// Reading: an unreadable <file> is renamed to <file>.bad (replacing an older
// one) and <file>.bak is used if it reads cleanly, else the store starts empty;
// one error line tells what happened. A missing <file> next to a readable
// <file>.bak is recovered the same way: the writer never removes <file>, so
// that state means it was lost (or moved aside by a recovery that was killed
// before it could write the file back), and the copy is the player's progress.
// After a recovery the store is dirty, so the next flush puts the file back.
#include "engine/prefs/FilePreferenceStore.h"

#include "engine/fs/Files.h"
#include "platform/Log.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <variant>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// ---------------------------------------------------------------------------
// InMemoryPreferenceStore

int InMemoryPreferenceStore::getInt(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? 0 : it->second;
}

void InMemoryPreferenceStore::setInt(std::string_view key, int value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second = value;
    } else {
        entries_.emplace(std::string(key), value);
    }
}

bool InMemoryPreferenceStore::hasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

void InMemoryPreferenceStore::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

namespace {

using Entries = InMemoryPreferenceStore::Entries;

constexpr std::string_view kHeader = "# surgeon preferences, one key=value per line\n";

// Far more than any real store; it keeps a stray huge file from being read
// into memory whole.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

std::string errnoText(int err) { return std::generic_category().message(err); }

std::filesystem::path withSuffix(std::filesystem::path p, const char* suffix) {
    p += suffix;
    return p;
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included), so that what we write and what we accept is always real text.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u) return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return 0;
    if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
    return length;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void appendHexEscape(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
}

void appendEscapedKey(std::string& out, std::string_view key) {
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        switch (c) {
            case '\\': out += "\\\\"; ++i; continue;
            case '=': out += "\\="; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '#':
                if (i == 0) {
                    out += "\\#";
                    ++i;
                    continue;
                }
                break;
            default: break;
        }
        if (isControl(c)) {
            appendHexEscape(out, c);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(key, i);
        if (length == 0) {
            appendHexEscape(out, c);
            ++i;
            continue;
        }
        out.append(key.substr(i, length));
        i += length;
    }
}

std::string formatEntries(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        appendEscapedKey(out, key);
        out += '=';
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr);
        out += '\n';
    }
    return out;
}

struct ParseError {
    std::string reason;
};

std::optional<std::string> checkIsText(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (isControl(c) && c != '\t') return std::string("control byte that is not text");
        const std::size_t length = utf8SequenceLength(line, i);
        if (length == 0) return std::string("bytes that are not UTF-8 text");
        i += length;
    }
    return std::nullopt;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// One entry line (not blank, not a comment) into key and value; the reason
// on failure, without the line number.
std::variant<std::pair<std::string, int>, std::string> parseEntry(std::string_view line) {
    std::string key;
    std::size_t i = 0;
    bool separated = false;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '=') {
            separated = true;
            ++i;
            break;
        }
        if (c != '\\') {
            key += c;
            ++i;
            continue;
        }
        if (i + 1 >= line.size()) return std::string("backslash at the end of the key");
        switch (line[i + 1]) {
            case '\\': key += '\\'; break;
            case '=': key += '='; break;
            case '#': key += '#'; break;
            case 'n': key += '\n'; break;
            case 'r': key += '\r'; break;
            case 't': key += '\t'; break;
            case 'x': {
                const int high = i + 2 < line.size() ? hexValue(line[i + 2]) : -1;
                const int low = i + 3 < line.size() ? hexValue(line[i + 3]) : -1;
                if (high < 0 || low < 0) return std::string("\\x needs two hex digits");
                key += static_cast<char>(high * 16 + low);
                i += 4;
                continue;
            }
            default: return std::string("unknown escape in the key");
        }
        i += 2;
    }
    if (!separated) return std::string("expected key=value");

    const std::string_view text = line.substr(i);
    if (text.empty()) return std::string("no value after '='");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return std::string("value out of 32-bit range");
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::string("value is not a decimal integer");
    }
    return std::pair<std::string, int>(std::move(key), value);
}

std::variant<Entries, ParseError> parseFile(std::string_view text) {
    if (text.empty()) return ParseError{"the file is empty"};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

    Entries entries;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        ++lineNumber;
        const auto where = [lineNumber](std::string_view reason) {
            return ParseError{"line " + std::to_string(lineNumber) + ": " + std::string(reason)};
        };
        const std::size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) return where("cut off before its end of line");
        std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (auto problem = checkIsText(line)) return where(*problem);
        if (isBlank(line) || line.front() == '#') continue;

        auto parsed = parseEntry(line);
        if (auto* reason = std::get_if<std::string>(&parsed)) return where(*reason);
        auto& [key, value] = std::get<std::pair<std::string, int>>(parsed);
        if (!entries.emplace(std::move(key), value).second) return where("duplicate key");
    }
    return entries;
}

struct Missing {};
struct Unreadable {
    std::string reason;
};
struct Directory {};
using ReadResult = std::variant<Entries, Missing, Unreadable, Directory>;

// Whole-file read through the system calls so that the error codes are exact;
// O_NONBLOCK keeps a FIFO placed at the path from hanging the game.
ReadResult readStoreFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return Missing{};
        return Unreadable{"cannot open it: " + errnoText(err)};
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return Unreadable{"cannot stat it: " + errnoText(errno)};
    if (S_ISDIR(info.st_mode)) return Directory{};
    if (!S_ISREG(info.st_mode)) return Unreadable{"it is not a regular file"};
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        return Unreadable{"it is larger than " + std::to_string(kMaxFileBytes) + " bytes"};
    }

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > kMaxFileBytes) {
                return Unreadable{"it is larger than " + std::to_string(kMaxFileBytes) + " bytes"};
            }
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unreadable{"cannot read it: " + errnoText(errno)};
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);

    auto parsed = parseFile(bytes);
    if (auto* error = std::get_if<ParseError>(&parsed)) return Unreadable{std::move(error->reason)};
    return std::get<Entries>(std::move(parsed));
}

std::filesystem::path directoryOf(const std::filesystem::path& file) {
    auto dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

using files::followLinks;
using files::syncDirectory;

}  // namespace

// ---------------------------------------------------------------------------
// FilePreferenceStore

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FilePreferenceStore::defaultPath() {
    const std::filesystem::path relative = std::filesystem::path("surgeon") / "preferences.txt";
    // The XDG rules say a relative value is to be ignored, as if unset.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        return std::filesystem::path(dataHome) / relative;
    }
    std::filesystem::path home;
    if (const char* fromEnv = std::getenv("HOME"); fromEnv && fromEnv[0] != '\0') {
        home = fromEnv;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return home / ".local" / "share" / relative;
}

std::filesystem::path FilePreferenceStore::backupPath() const { return withSuffix(file_, ".bak"); }
std::filesystem::path FilePreferenceStore::asidePath() const { return withSuffix(file_, ".bad"); }

FilePreferenceStore::LoadOutcome FilePreferenceStore::load() {
    ReadResult main = readStoreFile(file_);
    refused_ = std::holds_alternative<Directory>(main);
    if (auto* entries = std::get_if<Entries>(&main)) {
        values_.replaceAll(std::move(*entries));
        dirty_ = false;
        return LoadOutcome::Loaded;
    }

    const auto backup = backupPath().string();
    std::string line = "preferences file " + file_.string();
    if (refused_) {
        // Not renamed: whatever the directory holds is not ours to move.
        line += " is a directory, not a file: left it as it is, and nothing this session stores can be saved there";
        ReadResult copy = readStoreFile(backupPath());
        if (auto* entries = std::get_if<Entries>(&copy)) {
            values_.replaceAll(std::move(*entries));
            dirty_ = false;
            Log::error(line + "; used the last good copy " + backup);
            return LoadOutcome::RecoveredFromBackup;
        }
        values_.replaceAll({});
        dirty_ = false;
        Log::error(line + "; started empty");
        return LoadOutcome::StartedEmpty;
    }
    if (std::holds_alternative<Missing>(main)) {
        ReadResult copy = readStoreFile(backupPath());
        if (std::holds_alternative<Missing>(copy) || std::holds_alternative<Directory>(copy)) {
            values_.replaceAll({});
            dirty_ = false;
            return LoadOutcome::Fresh;
        }
        if (auto* entries = std::get_if<Entries>(&copy)) {
            values_.replaceAll(std::move(*entries));
            dirty_ = true;
            Log::error(line + " is missing; used the last good copy " + backup);
            return LoadOutcome::RecoveredFromBackup;
        }
        values_.replaceAll({});
        dirty_ = false;
        Log::error(line + " is missing and its last good copy " + backup + " is unreadable (" +
                   std::get<Unreadable>(copy).reason + "); started empty");
        return LoadOutcome::StartedEmpty;
    }

    line += " is unreadable (" + std::get<Unreadable>(main).reason + "); ";
    // Renamed rather than copied: it keeps the exact bytes, needs no space on
    // a full disk, and if we die right after, the file is simply missing,
    // which the next load recovers from the last good copy again.
    // Through a link, the bad file itself goes aside and the link stays.
    const auto target = followLinks(file_);
    const auto aside = target == file_ ? asidePath() : withSuffix(target, ".bad");
    if (::rename(target.c_str(), aside.c_str()) == 0) {
        // Best effort: at worst a power cut brings the bad file back, and it
        // is recovered from again.
        (void)syncDirectory(directoryOf(target));
        line += "kept it aside as " + aside.string();
    } else {
        line += "could not keep it aside as " + aside.string() + " (" + errnoText(errno) + ")";
    }

    ReadResult copy = readStoreFile(backupPath());
    if (auto* entries = std::get_if<Entries>(&copy)) {
        values_.replaceAll(std::move(*entries));
        dirty_ = true;
        Log::error(line + " and used the last good copy");
        return LoadOutcome::RecoveredFromBackup;
    }
    values_.replaceAll({});
    dirty_ = false;
    if (auto* problem = std::get_if<Unreadable>(&copy)) {
        line += " and started empty (the last good copy " + backup + " is unreadable too: " + problem->reason + ")";
    } else if (std::holds_alternative<Directory>(copy)) {
        line += " and started empty (the last good copy " + backup + " is a directory)";
    } else {
        line += " and started empty (there is no last good copy)";
    }
    Log::error(line);
    return LoadOutcome::StartedEmpty;
}

int FilePreferenceStore::getInt(std::string_view key) const { return values_.getInt(key); }

bool FilePreferenceStore::hasKey(std::string_view key) const { return values_.hasKey(key); }

// Writing a value a key already has is not a change, so a game that stores
// its state every frame does not turn every flush into disk writes.
void FilePreferenceStore::setInt(std::string_view key, int value) {
    if (values_.hasKey(key) && values_.getInt(key) == value) return;
    values_.setInt(key, value);
    dirty_ = true;
}

void FilePreferenceStore::deleteKey(std::string_view key) {
    if (!values_.hasKey(key)) return;
    values_.deleteKey(key);
    dirty_ = true;
}

void FilePreferenceStore::flush() { write(false); }
void FilePreferenceStore::flushAtExit() { write(true); }

void FilePreferenceStore::write(bool atExit) {
    if (!dirty_) return;
    if (refused_) {
        // Said at load; at exit, what it cost is said once more, plainly.
        if (atExit)
            Log::error("the progress of this session could not be saved: preferences file " + file_.string() +
                       " is a directory, not a file");
        return;
    }

    const std::string text = formatEntries(values_.entries());
    std::error_code ec;
    const auto target = followLinks(file_);
    if (const auto dir = target.parent_path(); !dir.empty()) std::filesystem::create_directories(dir, ec);
    std::optional<std::string> problem;
    if (ec) {
        problem = "creating directory " + target.parent_path().string() + ": " + ec.message();
    } else {
        problem = files::replace(file_, text);
    }
    if (problem) {
        if (atExit) {
            Log::error("the progress of this session could not be saved: writing preferences file " + file_.string() +
                       " failed at exit (" + *problem + "); it still holds what was saved before");
        } else if (!failing_) {
            // A store that cannot be written fails every flush alike: said
            // once, and again only once a flush has worked in between.
            Log::error("could not save preferences file " + file_.string() + " (" + *problem +
                       "); the values stay in memory and the next flush tries again");
        }
        failing_ = true;
        return;
    }
    // The main file is already safe; a stale copy only matters if the main
    // file is damaged later, so stay dirty and retry rather than give up.
    if (auto copyProblem = files::replace(backupPath(), text)) {
        if (atExit || !failing_)
            Log::error("saved preferences file " + file_.string() + " but could not update its last good copy " +
                       backupPath().string() + " (" + *copyProblem + ")" +
                       (atExit ? "; the copy stays one save behind" : "; the next flush tries again"));
        failing_ = true;
        return;
    }
    failing_ = false;
    dirty_ = false;
}

}  // namespace engine

// ---------------------------------------------------------------------------
// The game-wide store

namespace {
PreferenceStore* g_preferences = nullptr;

// Never destroyed, so that code running during static destruction can still
// call preferences() safely.
PreferenceStore& fallbackPreferences() {
    static engine::InMemoryPreferenceStore& store = *new engine::InMemoryPreferenceStore();
    return store;
}
}  // namespace

PreferenceStore& preferences() { return g_preferences ? *g_preferences : fallbackPreferences(); }

void setPreferences(PreferenceStore* store) { g_preferences = store; }
