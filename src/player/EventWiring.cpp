// Event wiring behaviours: one-shot buttons, delayed and trigger events,
// lifecycle events, animation keys and the intro timeline.
#include "player/EventWiring.h"

#include <cmath>
#include <cstdio>

#include "core/Store.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PreferenceStore.h"
#include "platform/Scenes.h"
#include "platform/Time.h"
#include "player/ObjectUtilities.h"

// ---- Buttons ------------------------------------------------------------------

void ConditionalTriggerEvents::reflect(Reflect<ConditionalTriggerEvents>& r) {
    r.field("OnTriggerEvent", &ConditionalTriggerEvents::OnTriggerEvent);
    r.op("OnEvent", &ConditionalTriggerEvents::OnEvent);
}

void ButtonEventsAssign::AssignEvents() {
    Button->object().setActive(true);
    // Only our step may answer the press, however often the button was handed
    // out before; what the scene data bound to it stays.
    Button->onClick.removeAllListeners();
    Button->onClick.addListener<&ButtonEventsAssign::Events>(this);
}

void ButtonEventsAssign::Events() {
    OnButtonClick.invoke();
    if (ConditionalEvents) ConditionalEvents->OnTriggerEvent.invoke();
    // Hidden again, so a second press cannot fire the step twice.
    Button->object().setActive(false);
}

void ButtonEventsAssign::reflect(Reflect<ButtonEventsAssign>& r) {
    r.field("Button", &ButtonEventsAssign::Button)
        .field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
        .field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents);
    r.op("AssignEvents", &ButtonEventsAssign::AssignEvents)
        .op("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent)
        .op("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
}

ButtonEventsAssign& buttonEventsOnChild(const Ref<SceneObject>& parent, int index) {
    SceneObject& p = *parent;
    if (index < 0)
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, nullptr,
                         "child index " + std::to_string(index) + " of \"" + p.path() + "\""};
    SceneObject& child = p.child(static_cast<std::size_t>(index));
    Ref<ButtonEventsAssign> events = child.getComponent<ButtonEventsAssign>();
    if (!events)
        throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + child.path() + "\" has no ButtonEventsAssign"};
    return *events;
}

void ButtonEventManager::AssignEventToIndexObject(int index) {
    if (!IsButtonEventsAllowed) return;
    Log::info(std::to_string(index) + "AssignButtonEvent");
    buttonEventsOnChild(ButtonEeventsParent, index).AssignEvents();
    IsButtonEventsAllowed = false;
}

void ButtonEventManager::AssignEventToObject(Ref<SceneObject> referenceObject) {
    if (!IsButtonEventsAllowed) return;
    Log::info(referenceObject->name() + "AssignButtonEvent");
    Ref<ButtonEventsAssign> events = referenceObject->getComponent<ButtonEventsAssign>();
    if (!events)
        throw SceneFault{SceneFault::Kind::Missing, nullptr,
                         "\"" + referenceObject->path() + "\" has no ButtonEventsAssign"};
    events->AssignEvents();
    IsButtonEventsAllowed = false;
}

void ButtonEventManager::reflect(Reflect<ButtonEventManager>& r) {
    r.field("ButtonEeventsParent", &ButtonEventManager::ButtonEeventsParent)
        .field("IsButtonEventsAllowed", &ButtonEventManager::IsButtonEventsAllowed);
    r.op("ButtonEventsAllowed", &ButtonEventManager::ButtonEventsAllowed)
        .op("AssignEventToIndexObject", &ButtonEventManager::AssignEventToIndexObject)
        .op("AssignEventToObject", &ButtonEventManager::AssignEventToObject);
}

// ---- Delays -----------------------------------------------------------------------

namespace {
// One frame's step towards 0 that never passes it (a negative time counts up).
float moveTowardsZero(float value, float step) {
    if (std::fabs(value) <= step) return 0.f;
    return value > 0.f ? value - step : value + step;
}
}  // namespace

void DelayTriggerEvent::TriggerEvent(float time) { startSequence(TimedSequence(time), "TimedSequence"); }

Task DelayTriggerEvent::TimedSequence(float time) {
    if (!TimerText) {
        co_await ::wait(time);
        Events.invoke();
        co_return;
    }
    // The countdown takes off scaled frame time, so a paused game holds the
    // number on screen as well as the event.
    float remaining = time;
    while (!approximately(remaining, 0.f)) {
        TimerText->object().setActive(true);
        remaining = moveTowardsZero(remaining, Time::deltaTime());
        // Whole seconds to the nearest, halves away from zero, as a player
        // reading a countdown expects (2.5 s left still shows 3).
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld", std::lround(remaining));
        TimerText->setText(digits);
        co_await nextFrame();
    }
    TimerText->object().setActive(false);
    Events.invoke();
}

void DelayTriggerEvent::reflect(Reflect<DelayTriggerEvent>& r) {
    r.field("Events", &DelayTriggerEvent::Events)
        .field("FocusPoint", &DelayTriggerEvent::FocusPoint)
        .field("foucsAuto", &DelayTriggerEvent::foucsAuto)
        .field("TimerText", &DelayTriggerEvent::TimerText);
    r.op("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
}

// ---- Trigger volumes ------------------------------------------------------------

void TriggerEvents::onTriggerEnter(Collider& other) {
    if (other.object().compareTag(Tag)) TriggerEnter.invoke();
}
void TriggerEvents::onTriggerStay(Collider& other) {
    if (other.object().compareTag(Tag)) TriggerStay.invoke();
}
void TriggerEvents::onTriggerExit(Collider& other) {
    if (other.object().compareTag(Tag)) TriggerExit.invoke();
}

void TriggerEvents::reflect(Reflect<TriggerEvents>& r) {
    r.field("Tag", &TriggerEvents::Tag)
        .field("TriggerEnter", &TriggerEvents::TriggerEnter)
        .field("TriggerStay", &TriggerEvents::TriggerStay)
        .field("TriggerExit", &TriggerEvents::TriggerExit);
}

// ---- Lifecycle events -------------------------------------------------------------
//
// Each event fires at the moment it is named after. A designer who fills in
// OnStartEvent expects it to run when the object starts; an event that never
// fires would be a silent trap in the scene data.

void EventTriggers::awake() { OnAwakeEvent.invoke(); }
void EventTriggers::onEnable() { OnEnableEvent.invoke(); }
void EventTriggers::start() { OnStartEvent.invoke(); }
void EventTriggers::onDisable() {
    Log::info("Disable----------------------");
    OnDisableEvents.invoke();
}
void EventTriggers::onDestroy() { Log::info("Destroy----------------------"); }

void EventTriggers::reflect(Reflect<EventTriggers>& r) {
    r.field("OnAwakeEvent", &EventTriggers::OnAwakeEvent)
        .field("OnEnableEvent", &EventTriggers::OnEnableEvent)
        .field("OnStartEvent", &EventTriggers::OnStartEvent)
        .field("OnDisableEvents", &EventTriggers::OnDisableEvents);
}

// ---- Animation keys ---------------------------------------------------------------

void AnimationEvents::SetPlayerRifOn() {
    Ref<GenerateRigidbody> bodies = World::findFirst<GenerateRigidbody>();
    if (!bodies) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no GenerateRigidbody in the scene"};
    bodies->setRigidBodyEnabled(false);
    ThisEvent.invoke();
}

void AnimationEvents::reflect(Reflect<AnimationEvents>& r) {
    r.field("ThisEvent", &AnimationEvents::ThisEvent);
    r.op("SetPlayerRifOn", &AnimationEvents::SetPlayerRifOn);
}

// ---- Intro timeline -----------------------------------------------------------------

void TimelineController::awake() {
    // Seen once is enough: later visits go straight on.
    if (preferences().getInt(StoreKeys::SkipTimeline) == 1) {
        Scenes::load("LevelSelection");
        return;
    }
    director->play();
}

void TimelineController::onEnable() { timeLineStart.invoke(); }

void TimelineController::onDisable() {
    // The timeline switches this object off when it ends (or the player skips
    // it): remember that it was seen, and move on.
    preferences().setInt(StoreKeys::SkipTimeline, 1);
    Scenes::load("LevelSelection");
}

void TimelineController::reflect(Reflect<TimelineController>& r) {
    r.field("timeLineStart", &TimelineController::timeLineStart)
        .field("timeLineEnd", &TimelineController::timeLineEnd)
        .field("director", &TimelineController::director);
}
