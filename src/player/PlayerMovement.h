// First-person walking: the player's body walks on the ground from the touch
// joystick, falls, jumps, and its camera rig bobs and sways while it walks.
// Scene events switch walking and looking on and off so a scripted moment can
// hold the player still. `movement` is a second, simpler walker on the device
// axes that turns towards the main camera's heading.
#pragma once

#include "platform/Physics.h"
#include "platform/Reflect.h"

class PlayerMovement : public Behaviour {
public:
    float gravity = -9.81f;  // units per second squared; negative is down
    float speed = 12;        // units per second
    float jumpHeight = 5;
    bool shouldMove = false;       // walking, gravity and head bob; on from the first frame
    bool shouldMouseMove = false;  // read by the look behaviour
    Ref<Camera> FPSCamera;         // the rig, a child of the body
    // The bob and sway come from scene data; 0 switches a motion off.
    float UpFrequencyWalk = 0;    // radians per second of walking
    float UpAmplitudeWalk = 0;    // units
    float sideFrequencyWalk = 0;  // the two sway fields both set its rate, never its size
    float sideAmplitudeWalk = 0;
    float dutchSpeedMultipier = 0;  // how fast the roll settles back to 0 when standing

    void IsplayerAllowedToMove(bool state) { shouldMove = state; }
    void IsMouseAllowedToMove(bool state) { shouldMouseMove = state; }

    // The falling and jumping velocity; only its vertical part ever changes.
    Vec3 currentVelocity() const { return velocity; }
    // Seconds walked so far: the phase of the vertical bob.
    float walkTime() const { return timer; }

    static void reflect(Reflect<PlayerMovement>& r);

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void Movement();
    void HeadBob(Vec3 move);

    Vec3 velocity{};
    float timer = 0;
    float defaultY = 0;
    Ref<CharacterController> playerChracterController;
};

// Walks its object along the device axes, turning it towards where the main
// camera looks. No gravity, no jump.
class movement : public Behaviour {
public:
    float Speed = 10;

    static void reflect(Reflect<movement>& r);

protected:
    void update() override;

private:
    // Never read.
    float Hor = 0;
    float Ver = 0;
};
