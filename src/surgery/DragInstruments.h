// Hand-held instruments that glide after the pointer over an operating area
// seen from above and look straight down for what lies beneath them.
#pragma once

#include <string>

#include "platform/Reflect.h"

// Drags an instrument within ±20 units, offset sideways by `tempX`, until the
// ray under it meets an object tagged `tagNameOther`; that object's action
// button is then offered and the instrument stays put until `inti` (true).
class DragInstrumentsScript : public Behaviour {
public:
    Vec3 moveDir{};
    float speed = 5;
    int detactablelayer = 0;  // a layer mask: bit n is layer n
    bool isAllowedToMove = false;
    std::string tagNameOther;
    float mousePOsX = 0;
    float tempX = 0;

    void inti(bool state) { isAllowedToMove = state; }
    void DiierntailMouseXValue(float xValue) { tempX = xValue; }

    static constexpr float kHalfExtent = 20;
    static constexpr float kRayLength = 20;

    static void reflect(Reflect<DragInstrumentsScript>& r);

protected:
    void update() override;
};

// Follows the pointer within ±3 units, always, and only logs what lies under it.
class MouseFollownew : public Behaviour {
public:
    static constexpr float kHalfExtent = 3;
    static constexpr float kRayLength = 20;

    static void reflect(Reflect<MouseFollownew>&) {}

protected:
    void update() override;
};
