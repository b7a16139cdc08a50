// The controls on screen. The hint line names the key of every action the
// player can take at this moment; the crosshair marks the centre of the
// screen while the centre ray looks for something; the pause key opens and
// closes the pause panel; the controls list names every key. Key names are
// the bindings' (Input::bindingName), so they follow what works.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Reflect.h"
#include "platform/UI.h"

// Rewrites its line every frame that what the player can do changes:
//   walk (and jump)  while the player's walker is live and may move
//   look             while it may look
//   guide            while an operation's tool follows the pointer (useTool)
//   the action button's label, while the button is live
//   pause            always
// Each part names the keys in force, and an action left without a key is not
// offered. The text is built only when one of those or the keys change, into
// a buffer kept from the start, so a frame that changes nothing writes
// nothing and none allocates.
class HintLine : public Behaviour {
public:
    Ref<Text> Line;
    Ref<Button> ActionButton;  // may be left out: no action button to name

    static void reflect(Reflect<HintLine>& r);

protected:
    void awake() override;
    void update() override;

private:
    void write(std::uint32_t can, std::string_view label);

    std::uint32_t shown_ = ~0u;  // what the line says now; none at first
    std::uint32_t keys_ = 0;     // the bindings it names (Controls::version)
    std::string shownLabel_, line_;
};

// Shows `Mark` while a live Raycast may cast and has a state word, that is
// while the centre of the screen can open or pick up something.
class Crosshair : public Behaviour {
public:
    Ref<SceneObject> Mark;

    static void reflect(Reflect<Crosshair>& r);

protected:
    void update() override;
};

// The pause action's press (the "Pause" button of either source): OnResume
// while `Panel` is open, else OnPause.
class PauseKey : public Behaviour {
public:
    Ref<SceneObject> Panel;
    SceneEvent OnPause;
    SceneEvent OnResume;

    static void reflect(Reflect<PauseKey>& r);

protected:
    void update() override;
};

// Writes one line per action, "KEY: what it does", whenever its object is
// switched on and whenever the keys change while it shows.
class ControlsList : public Behaviour {
public:
    Ref<Text> Lines;

    static void reflect(Reflect<ControlsList>& r);

protected:
    void onEnable() override;
    void update() override;

private:
    void write();
    std::uint32_t keys_ = 0;
};
