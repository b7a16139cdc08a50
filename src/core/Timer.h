// A level countdown: an image whose fill shrinks from full to empty and a
// label with the remaining seconds; when time runs out it fires LevelFailed once.
#pragma once

#include "platform/Reflect.h"
#include "platform/UI.h"

class Timer : public Behaviour {
public:
    Ref<Text> time;
    float TotalTime = 120;
    float passedTime = 0;  // the remaining seconds
    bool isTimeComplete = false;
    bool isTimerStop = false;
    SceneEvent LevelFailed;

    void InitTime(int thisTime);
    void stopTimer() { isTimerStop = true; }
    void startTime();

    static void reflect(Reflect<Timer>& r);

protected:
    void update() override;
};
