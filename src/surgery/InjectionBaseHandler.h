// The syringe that pushes in while the player holds the injection.
#pragma once

#include "platform/Reflect.h"

// While the player holds the injection, the syringe animator's "Blend" grows
// by 0.1 per second of game time; releasing leaves it where it is.
class InjectionBaseHandler : public Behaviour {
public:
    bool holdInjection = false;
    float animSpeed = 0;  // the current "Blend"

    void Hold_Injection() { holdInjection = true; }
    void UnHold_Injection() { holdInjection = false; }

    static void reflect(Reflect<InjectionBaseHandler>& r);

protected:
    void start() override;
    void update() override;

private:
    void InjectionFiller(float Speed);
};
