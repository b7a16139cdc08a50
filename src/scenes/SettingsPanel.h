// Small behaviours any scene can carry: the graphics-quality panel, the
// first-run marker, audio groups, the sound button, the no-network alert, a
// panel the back key closes, the advertising-consent choice, and the player's
// own settings (text size, subtitle speed, the mouse).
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

// The player's own settings on the settings panel (platform/PlayerSettings.h):
// the text size and the subtitle speed on drop-downs (their entries in the
// order of the settings' values), the inverted look on a button that shows
// its state, and the mouse's sensitivity on a slider with its number beside
// it. A change is in force at once; the slider's is saved when the panel
// closes, the others' at once. Whenever the panel opens, its widgets show
// the settings in force.
class PlayerSettingsPanel : public Behaviour {
public:
    Ref<Dropdown> TextSize;
    Ref<Dropdown> SubtitleSpeed;
    Ref<Text> InvertLookText;  // the invert button's label
    std::string invertOnText = "On";
    std::string invertOffText = "Off";
    Ref<Slider> Sensitivity;
    Ref<Text> SensitivityText;  // the slider's number; may be left out

    // Bound to the drop-downs' onValueChanged, the invert button and the
    // slider's onValueChanged.
    void TextSizeChosen();
    void SubtitleSpeedChosen();
    void ToggleInvertLook();
    void SensitivityMoved();

    static void reflect(Reflect<PlayerSettingsPanel>& r);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void show();
    bool showing_ = false;  // the widgets are being set: their events change nothing
};
