// The fill bars' follow-up binder.
#include "player/AssignEventsScript.h"

#include "surgery/FillBar.h"

void assignEventsScript::assignNewEvents() {
    SceneEvent& filled = mainScript->BarFilled;
    // Clearing first keeps a repeated call from stacking listeners: without it, two calls would
    // make one filled bar fire newEvents twice. playEvents reaches newEvents through the listener
    // added below.
    filled.removeAllListeners();
    filled.addListener<&assignEventsScript::fireNewEvents>(this);
}

void assignEventsScript::playEvents() { mainScript->BarFilled.invoke(); }

void assignEventsScript::reflect(Reflect<assignEventsScript>& r) {
    r.field("mainScript", &assignEventsScript::mainScript).field("newEvents", &assignEventsScript::newEvents);
    r.op("assignNewEvents", &assignEventsScript::assignNewEvents).op("playEvents", &assignEventsScript::playEvents);
}
