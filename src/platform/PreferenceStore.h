// The player's saved progress: integer values by string key, kept across runs.
// Game code reads and writes through preferences(); the engine decides where
// the values live.
#pragma once

#include <string_view>

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // 0 when the key was never written (or was deleted).
    virtual int getInt(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;

    // Puts every written value on disk. Does nothing (no I/O, no allocation)
    // when nothing changed since the last flush, so it is cheap to call often.
    virtual void flush() = 0;
};

// The store of the running game; set by the engine at start-up. Until then
// (and after setPreferences(nullptr)) it is a process-wide in-memory store,
// so a call never crashes, but nothing written there survives the process.
PreferenceStore& preferences();

// Engine-side wiring; tests may use it too. The store must outlive its use
// through preferences(); nullptr goes back to the in-memory store.
void setPreferences(PreferenceStore* store);
