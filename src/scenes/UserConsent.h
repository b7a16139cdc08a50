// The consent scene, the first of the application: settles once per
// installation whether the player allows personalised advertising, hands the
// answer to the advert SDK and moves on to "Splash". Later starts replay the
// stored answer and move on at once; a child-directed build never asks.
#pragma once

#include <string>

#include "platform/Reflect.h"

class UserConsent : public Behaviour {
public:
    bool IsChildDirected = false;
    List<Ref<SceneObject>> ButtonToShow;
    Ref<SceneObject> consent;

    void ContinueGame(bool state);
    void InitConsent();
    void PrivacyPolicy(std::string policy);

    static void reflect(Reflect<UserConsent>& r);

protected:
    void start() override;
};
