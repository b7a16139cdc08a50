// Small behaviours that wire the scene's events together: buttons that fire
// once and hide, delayed and trigger-volume events, lifecycle events for level
// designers, and the intro timeline.
#pragma once

#include <string>

#include "platform/Animation.h"
#include "platform/Reflect.h"
#include "platform/UI.h"

// The button widget, named apart because ButtonEventsAssign has a field of
// that very name.
using ButtonWidget = Button;

// An event other scripts fire on demand (typically set up as the extra step
// of a button).
class ConditionalTriggerEvents : public Behaviour {
public:
    SceneEvent OnTriggerEvent;

    void OnEvent() { OnTriggerEvent.invoke(); }

    static void reflect(Reflect<ConditionalTriggerEvents>& r);
};

// A button that is handed to the player once: when made live it shows, and
// the first press fires its events and hides it again.
class ButtonEventsAssign : public Behaviour {
public:
    Ref<ButtonWidget> Button;
    SceneEvent OnButtonClick;
    Ref<ConditionalTriggerEvents> ConditionalEvents;

    void AssignEvents();
    void AddConditionalEvent(Ref<ConditionalTriggerEvents> events) { ConditionalEvents = events; }
    void RemoveConditionalEvent() { ConditionalEvents = nullptr; }

    static void reflect(Reflect<ButtonEventsAssign>& r);

private:
    void Events();
};

// The one ButtonEventsAssign on child `index` of `parent`; a missing parent,
// child or ButtonEventsAssign is a scene-data fault.
ButtonEventsAssign& buttonEventsOnChild(const Ref<SceneObject>& parent, int index);

// Hands out the buttons under ButtonEeventsParent, one per opening of the gate.
class ButtonEventManager : public Behaviour {
public:
    Ref<SceneObject> ButtonEeventsParent;
    bool IsButtonEventsAllowed = false;

    void ButtonEventsAllowed(bool allowed) { IsButtonEventsAllowed = allowed; }
    void AssignEventToIndexObject(int index);
    void AssignEventToObject(Ref<SceneObject> referenceObject);

    static void reflect(Reflect<ButtonEventManager>& r);
};

// Fires Events after a delay, optionally counting the seconds down on a label.
class DelayTriggerEvent : public Behaviour {
public:
    SceneEvent Events;
    Ref<SceneObject> FocusPoint;  // kept for the scene data, not read
    bool foucsAuto = false;       // kept for the scene data, not read
    Ref<Text> TimerText;          // optional countdown label

    void TriggerEvent(float time);

    static void reflect(Reflect<DelayTriggerEvent>& r);

private:
    Task TimedSequence(float time);
};

// Fires its events when a collider tagged Tag enters, stays in or leaves the
// trigger volume on this object.
class TriggerEvents : public Behaviour {
public:
    std::string Tag;
    SceneEvent TriggerEnter;
    SceneEvent TriggerStay;
    SceneEvent TriggerExit;

    static void reflect(Reflect<TriggerEvents>& r);

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

// Lifecycle moments as events a level designer can fill in.
class EventTriggers : public Behaviour {
public:
    SceneEvent OnAwakeEvent;
    SceneEvent OnEnableEvent;
    SceneEvent OnStartEvent;
    SceneEvent OnDisableEvents;

    static void reflect(Reflect<EventTriggers>& r);

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;
};

// Called from animation keys: the patient goes limp when the animation says so.
class AnimationEvents : public Behaviour {
public:
    SceneEvent ThisEvent;

    void SetPlayerRifOn();

    static void reflect(Reflect<AnimationEvents>& r);
};

// The intro cut-scene: played once; after it (or on every later visit) the
// player goes to the level selection.
class TimelineController : public Behaviour {
public:
    SceneEvent timeLineStart;
    SceneEvent timeLineEnd;  // for the scene data; nothing in code fires it
    Ref<TimelinePlayer> director;

    static void reflect(Reflect<TimelineController>& r);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
};
