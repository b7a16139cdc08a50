// Looking and touching: Mouselook turns the camera and the body from the touch
// look area while the player may look; Raycast casts from the centre of the
// screen every frame and, by its state word, opens a chest or picks up a
// lever; Mouse moves a tool after the pointer over the table and opens the
// chest under it; InputHelper is a set of keyboard queries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Reflect.h"

class ChestCaster;

// On the camera rig, a child of the player's body. Pitch builds up every
// frame, within +-90 degrees (positive looks down), and shows the moment
// looking is allowed; the body turns only while it is.
class Mouselook : public Behaviour {
public:
    Ref<SceneObject> player;      // the body, turned about its own vertical axis
    float mouseSensiivity = 100;  // degrees per second per unit of look input

    float pitch() const { return xRotation; }

    static void reflect(Reflect<Mouselook>& r);

protected:
    void update() override;

private:
    float xRotation = 0;
};

// The layers a ray from the centre of the screen meets: all but the layer
// that ignores ray casts.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

class Raycast : public Behaviour {
public:
    int detactablelayer = 0;       // not read: the centre ray meets the default layers
    Ref<ChestCaster> chestCaster;  // not read
    Ref<SceneObject> knife;        // jumps to where a chest was hit
    Ref<SceneObject> pickParent;   // the holder a picked-up lever goes to
    bool isRayCastingAllowed = false;

    void castingAllowed(bool state) { isRayCastingAllowed = state; }
    // "chest", "lever", or anything else for no action.
    void SetCastingState(std::string state) { thisSate = std::move(state); }

    const std::string& castingState() const { return thisSate; }

    static void reflect(Reflect<Raycast>& r);

protected:
    void start() override;
    void update() override;

private:
    void pickUp(SceneObject& lever);

    std::string thisSate;
};

// The pointer-following tool. It glides after the pointer's point on the
// ground (seen by the main camera at depth 0: a top-down orthographic view
// maps the pointer onto the table) within x, z in [-20, 20] at its own
// height, and casts 20 units down against detactablelayer.
class Mouse : public Behaviour {
public:
    float speed = 5;  // not read
    int detactablelayer = 0;
    bool isAllowedToMove = false;
    Ref<SceneObject> knife;  // not read

    void inti(bool state) { isAllowedToMove = state; }

    static void reflect(Reflect<Mouse>& r);

protected:
    void update() override;

private:
    Vec3 moveDir{};  // not read
};

// Keyboard queries by the engine's integer key code (KeyCode's value).
struct InputHelper {
    static bool IsKeySupported(int key);
    static bool GetKey(int key);
    static bool GetKeyDown(int key);
};
