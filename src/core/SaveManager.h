// Level bookkeeping in the preference store: the level played next, the
// highest unlocked level, the advance after a finished level and the draw
// after the last one.
#pragma once

#include "platform/Reflect.h"

class SaveManager : public Behaviour {
public:
    // Bit i of StoreKeys::CompletedLevels set: level i has been completed at
    // least once (ActivityComplete, never a skip). The level selection shows
    // these levels with a tick.
    static void MarkCompleted(int level);
    static bool IsCompleted(int level);

    int currentLevel = 0;
    static inline Ref<SaveManager> Instance;

    int GetCurrentLevelIndex();
    void SetCurrentLevelIndex();
    void UnlockLevel();

    static void reflect(Reflect<SaveManager>& r);

protected:
    void awake() override;
};
