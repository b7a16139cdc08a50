// Chains a fill bar's completion to one level's events: the bar's BarFilled
// is re-bound to this binder's newEvents, then fired.
#pragma once

#include "platform/Reflect.h"

// The bar is a name here: the binder only holds a reference to one.
class FillBar;

class assignEventsScript : public Behaviour {
public:
    Ref<FillBar> mainScript;
    SceneEvent newEvents;

    // Drops every run-time callback of the bar's BarFilled (what the scene
    // data bound stays) and adds one that fires newEvents.
    void assignNewEvents();
    // Fires the bar's BarFilled: its scene-bound callbacks, then the run-time ones.
    void playEvents();

    static void reflect(Reflect<assignEventsScript>& r);

private:
    void fireNewEvents() { newEvents.invoke(); }
};
