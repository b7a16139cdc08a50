/*
 * Decides at scene start whether to show the consent question or go straight on. A stored answer
 * and a new one both pass through ContinueGame, which tells the advert SDK, saves the answer and
 * only then loads the next scene. The child-directed route returns before the preferences are
 * read, and writes nothing to them.
 */
#include "scenes/UserConsent.h"

#include "core/Store.h"
#include "platform/AdConsent.h"
#include "platform/Animation.h"
#include "platform/Application.h"
#include "platform/PreferenceStore.h"
#include "platform/Scenes.h"

void UserConsent::start() {
    if (IsChildDirected) {
        AdConsent::setIsAgeRestrictedUser(true);
        Scenes::load("Splash");
        return;
    }
    const int stored = preferences().getInt(StoreKeys::UserConsent);
    if (stored == 1) {
        ContinueGame(true);
    } else if (stored == 2) {
        ContinueGame(false);
    } else {
        if (Ref<Animator> anim = getComponent<Animator>()) anim->setEnabled(true);
        consent->setActive(true);
    }
}

void UserConsent::ContinueGame(bool state) {
    AdConsent::setHasUserConsent(state);
    AdConsent::setIsAgeRestrictedUser(false);
    // Yes is 1 and no is 2, the codes start() tests for; with any other value it asks again.
    preferences().setInt(StoreKeys::UserConsent, state ? 1 : 2);
    Scenes::load("Splash");
}

void UserConsent::InitConsent() {
    for (std::size_t i = 0; i < ButtonToShow.size(); ++i) ButtonToShow[i]->setActive(true);
}

void UserConsent::PrivacyPolicy(std::string policy) { Application::openURL(policy); }

void UserConsent::reflect(Reflect<UserConsent>& r) {
    r.field("IsChildDirected", &UserConsent::IsChildDirected)
        .field("ButtonToShow", &UserConsent::ButtonToShow)
        .field("consent", &UserConsent::consent);
    r.op("ContinueGame", &UserConsent::ContinueGame)
        .op("InitConsent", &UserConsent::InitConsent)
        .op("PrivacyPolicy", &UserConsent::PrivacyPolicy);
}
