// The progression (level, unlocked) and its advance rule.
#include "core/SaveManager.h"

#include "core/GameManager.h"
#include "core/Store.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"

void SaveManager::awake() {
    if (!Instance) Instance = Ref<SaveManager>(this);
    // The completion mark is written mid-level; a key the store already holds
    // is updated in place, so the frame that completes a level allocates nothing.
    PreferenceStore& p = preferences();
    if (!p.hasKey(StoreKeys::CompletedLevels)) p.setInt(StoreKeys::CompletedLevels, 0);
}

int SaveManager::GetCurrentLevelIndex() { return preferences().getInt(StoreKeys::Level); }

// Finishing the highest open level opens the next; replaying an earlier one
// opens nothing.
void SaveManager::UnlockLevel() {
    PreferenceStore& p = preferences();
    if (p.getInt(StoreKeys::UnlockedLevels) == p.getInt(StoreKeys::Level))
        p.setInt(StoreKeys::UnlockedLevels, p.getInt(StoreKeys::UnlockedLevels) + 1);
}

// The unlock test runs first, against the level just finished. After the last
// level a random earlier one is drawn (never the last itself, so it is not
// repeated straight away), and `currentLevel` keeps its value.
void SaveManager::SetCurrentLevelIndex() {
    UnlockLevel();
    int level = GameManager::Instance()->SaveInstance()->GetCurrentLevelIndex();
    PreferenceStore& p = preferences();
    if (level == kLastLevel) {
        p.setInt(StoreKeys::Level, Random::range(0, kLastLevel));
        return;
    }
    currentLevel = level;
    p.setInt(StoreKeys::Level, p.getInt(StoreKeys::Level) + 1);
}

void SaveManager::reflect(Reflect<SaveManager>& r) {
    r.field("currentLevel", &SaveManager::currentLevel).atLeast(-1);
    r.op("SetCurrentLevelIndex", &SaveManager::SetCurrentLevelIndex).op("UnlockLevel", &SaveManager::UnlockLevel);
}

void SaveManager::MarkCompleted(int level) {
    if (level < 0 || level > kLastLevel) return;
    PreferenceStore& p = preferences();
    p.setInt(StoreKeys::CompletedLevels, p.getInt(StoreKeys::CompletedLevels) | (1 << level));
}

bool SaveManager::IsCompleted(int level) {
    return level >= 0 && level <= kLastLevel && ((preferences().getInt(StoreKeys::CompletedLevels) >> level) & 1);
}
