// The pointer's capture switch. While captured, the window hides the pointer
// and holds it in place, so its motion only turns the view; while free, the
// pointer clicks widgets. The switch lives in the scene's Cursor behaviour:
// scene events set it where the player may start and stop walking and
// looking, and every scene starts with it free. Escape, from the keyboard or
// the touch layer, frees it whatever the scene said. Headless, it is plain
// state an input file can check (`expect value PATH Cursor captured true`).
#pragma once

#include "platform/Reflect.h"

class Cursor : public Behaviour {
public:
    // The switch of the first live Cursor in the scene; false without one.
    static bool isCaptured();

    bool captured() const { return captured_; }
    void SetCaptured(bool on) { captured_ = on; }

    static void reflect(Reflect<Cursor>& r);

protected:
    void update() override;

private:
    bool captured_ = false;
};
