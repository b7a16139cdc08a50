// The syringe push: the animator's "Blend" follows the time held.
#include "surgery/InjectionBaseHandler.h"

#include <string>

#include "platform/Animation.h"
#include "platform/Time.h"

void InjectionBaseHandler::start() { InjectionFiller(0); }

// No upper bound and no reset: a second hold carries on where the first stopped.
void InjectionBaseHandler::update() {
    if (!holdInjection) return;
    animSpeed += Time::deltaTime() / 10;
    InjectionFiller(animSpeed);
}

void InjectionBaseHandler::InjectionFiller(float Speed) {
    Ref<Animator> animator = getComponent<Animator>();
    if (!animator)
        throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + object().path() + "\" has no Animator"};
    animator->setFloat("Blend", Speed);
}

void InjectionBaseHandler::reflect(Reflect<InjectionBaseHandler>& r) {
    r.field("holdInjection", &InjectionBaseHandler::holdInjection).field("animSpeed", &InjectionBaseHandler::animSpeed);
    r.op("Hold_Injection", &InjectionBaseHandler::Hold_Injection)
        .op("UnHold_Injection", &InjectionBaseHandler::UnHold_Injection);
}
