// Small behaviours any scene can carry: the graphics-quality panel, the
// first-run marker, audio groups, the sound button, the no-network alert, a
// panel the back key closes, and the advertising-consent choice.
#pragma once

#include <string>
#include <utility>

#include "platform/Audio.h"
#include "platform/Reflect.h"
#include "platform/UI.h"

// The graphics-quality panel. Whenever it opens, its drop-down shows the
// stored choice once one was confirmed, else High (the level in force on a
// fresh store), so a confirm without a change keeps what is in force.
class Setting : public Behaviour {
public:
    Ref<Dropdown> DropDown;
    Ref<SceneObject> Panel;

    void GraphicSetting();

    static void reflect(Reflect<Setting>& r);

protected:
    void onEnable() override;
};

// Shows its object on the first load of its scene after installation only.
class FirstTimeSetting : public Behaviour {
public:
    static void reflect(Reflect<FirstTimeSetting>& r);

protected:
    void start() override;
};

class AudioManager : public Behaviour {
public:
    List<Ref<AudioSource>> AllAudio;

    void SetVolumeAllAudio(float volume);
    void PauseAndResumeAllAudio(bool state);

    static void reflect(Reflect<AudioManager>& r);
};

// The sound on/off button. The listener's volume outlives the scene, so
// whenever the button is switched on it takes its state and its look from
// the volume: a mute made in one scene shows as off in the next, and the
// next press there unmutes.
class AudioToggle : public Behaviour {
public:
    Ref<Button> ToggleButton;
    List<std::string> ToggleButtonSprite;  // 0: the sound-off look, 1: the sound-on look
    bool soundToggle = true;

    void Toggle();

    static void reflect(Reflect<AudioToggle>& r);

protected:
    void onEnable() override;

private:
    void show(bool on);
};

// The no-network alert follows the connection every frame.
class internetChecker : public Behaviour {
public:
    Ref<SceneObject> AlertCanvas;

    void Quit();

    static void reflect(Reflect<internetChecker>& r);

protected:
    void update() override;
};

// Closes its own object when the back key (Escape) is released; a press alone
// does nothing.
class GoAwayAtEscapeKey : public Behaviour {
public:
    static void reflect(Reflect<GoAwayAtEscapeKey>& r);

protected:
    void update() override;
};

// Lets the player change the advertising answer of the consent screen later,
// from the settings panel: giving and withdrawing are one press each. Each
// change is stored under "UserConsent" and handed to the advert SDK at once
// (both flags), whether or not the SDK has started. A child-directed build
// never asks and changes nothing.
class ConsentSetting : public Behaviour {
public:
    bool IsChildDirected = false;
    Ref<Text> StateText;  // shows the current answer
    std::string givenText = "Personalised ads: on";
    std::string refusedText = "Personalised ads: off";
    std::string notAskedText = "Personalised ads: not chosen";

    void GiveConsent();
    void WithdrawConsent();
    // Gives when refused or not asked yet, withdraws when given.
    void ToggleConsent();

    static void reflect(Reflect<ConsentSetting>& r);

protected:
    void onEnable() override;

private:
    void answer(bool given);
    void show();
};
