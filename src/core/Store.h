// What the game keeps in the preference store, each written once: the range
// of level indices and every key the game reads or writes (docs/game-core.md
// gives each key's meaning and values). A key never written reads as 0.
#pragma once

// The fixed sequence of levels: indices 0 to kLastLevel.
inline constexpr int kLevelCount = 20;
inline constexpr int kLastLevel = kLevelCount - 1;

namespace StoreKeys {
inline constexpr const char* Level = "Level";                    // the level the game scene plays next
inline constexpr const char* UnlockedLevels = "UnlockedLevels";  // the highest open level; can reach kLevelCount
inline constexpr const char* CompletedLevels = "CompletedLevels";  // one bit per finished level
inline constexpr const char* UserConsent = "UserConsent";        // 0 not asked, 1 given, 2 refused
inline constexpr const char* FirstTime = "FirstTime";
inline constexpr const char* Graphics = "Graphics";  // the chosen graphics entry
inline constexpr const char* Graphic = "Graphic";    // 1 once a choice was confirmed
inline constexpr const char* RateUs = "RateUs";
inline constexpr const char* SkipTimeline = "skipTimeline";
inline constexpr const char* RewardState = "RewardState";
inline constexpr const char* AmazonAds = "AmazonAds";
// Per level, the level index written after the prefix ("LevelGrade7").
inline constexpr const char* LevelRetriesPrefix = "LevelRetries";  // retries since the level was last completed
inline constexpr const char* LevelGradePrefix = "LevelGrade";      // the best grade, 1 to 3 stars; 0 never completed
}  // namespace StoreKeys
