// The countdown step.
#include "core/Timer.h"

#include <charconv>

#include "platform/Time.h"

void Timer::InitTime(int thisTime) {
    TotalTime = static_cast<float>(thisTime);
    passedTime = static_cast<float>(thisTime);
}

void Timer::update() {
    if (!isTimerStop) startTime();
}

// Uses scaled time, so the pause freezes the countdown. The label shows the
// shortest text that reads back as the same float ("119.98333"), written into
// a stack buffer so the frame loop does not allocate.
void Timer::startTime() {
    if (passedTime > 0) {
        passedTime -= Time::deltaTime();
        getComponent<Image>()->setFillAmount(passedTime / TotalTime);
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, passedTime);
        time->setText(std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0));
    } else if (!isTimeComplete) {
        isTimeComplete = true;
        time->setText("0");
        LevelFailed.invoke();
    }
}

void Timer::reflect(Reflect<Timer>& r) {
    r.field("time", &Timer::time)
        .field("TotalTime", &Timer::TotalTime)
        .atLeast(0)
        .field("passedTime", &Timer::passedTime)
        .field("isTimeComplete", &Timer::isTimeComplete)
        .field("isTimerStop", &Timer::isTimerStop)
        .field("LevelFailed", &Timer::LevelFailed);
    r.op("InitTime", &Timer::InitTime).op("stopTimer", &Timer::stopTimer).op("startTime", &Timer::startTime);
}
