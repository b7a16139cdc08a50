// Preference stores of the engine: one backed by a plain text file that
// survives crashes and bad files, and one kept only in memory (tests, and the
// fallback before the engine has wired the real one).
#pragma once

#include "platform/PreferenceStore.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class InMemoryPreferenceStore : public PreferenceStore {
public:
    // Sorted by key so that anything written from it comes out in a stable order.
    using Entries = std::map<std::string, int, std::less<>>;

    int getInt(std::string_view key) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void flush() override {}  // there is no disk behind it

    const Entries& entries() const { return entries_; }
    void replaceAll(Entries entries) { entries_ = std::move(entries); }

private:
    Entries entries_;
};

// Not thread-safe: the game touches its preferences from one thread.
class FilePreferenceStore : public PreferenceStore {
public:
    enum class LoadOutcome {
        Loaded,               // the file read cleanly
        Fresh,                // no file and no last good copy: a first run
        RecoveredFromBackup,  // the file was unreadable or missing; its last good copy was used
        StartedEmpty,         // the file was unreadable and there was no usable last good copy
    };

    // Touches nothing on disk; call load() to read what is there.
    explicit FilePreferenceStore(std::filesystem::path file);
    FilePreferenceStore(const FilePreferenceStore&) = delete;
    FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

    // $XDG_DATA_HOME/surgeon/preferences.txt, else $HOME/.local/share/surgeon/preferences.txt.
    static std::filesystem::path defaultPath();

    // Replaces the values in memory with those on disk, recovering from an
    // unreadable file as described in the .cpp. Unflushed changes are dropped.
    LoadOutcome load();

    int getInt(std::string_view key) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void flush() override;
    // The last flush of the process: on failure it says that this session's
    // progress could not be saved, and where, as no later flush will retry.
    void flushAtExit();

    // True while something is in memory that is not yet safely on disk.
    bool hasUnsavedChanges() const { return dirty_; }
    const InMemoryPreferenceStore::Entries& entries() const { return values_.entries(); }

    const std::filesystem::path& path() const { return file_; }
    std::filesystem::path backupPath() const;  // <file>.bak, the last good copy
    std::filesystem::path asidePath() const;   // <file>.bad, where an unreadable file is kept

private:
    void write(bool atExit);

    std::filesystem::path file_;
    InMemoryPreferenceStore values_;
    bool dirty_ = false;
    bool refused_ = false;  // a directory stands at the path: never written to
    // The last flush could not write the file or its last good copy, and said
    // so: a run of failed flushes is one line.
    bool failing_ = false;
};

}  // namespace engine
