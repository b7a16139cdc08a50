// The first-person walker and the camera-heading walker.
#include "player/PlayerMovement.h"

#include <cmath>

#include "platform/Input.h"
#include "platform/Time.h"

namespace {

constexpr float kDegrees = 180.f / 3.14159265358979f;

// The heading of a rotation: its angle about the vertical axis, degrees, as
// Quat::euler's y. Looking straight up or down the forward axis has no
// heading, so the up axis (which then lies flat) gives it.
float yawDegrees(Quat q) {
    const Vec3 f = q * Vec3::forward();
    if (f.x * f.x + f.z * f.z > 1e-8f) return std::atan2(f.x, f.z) * kDegrees;
    const Vec3 u = q * Vec3::up();
    const float s = f.y < 0 ? 1.f : -1.f;
    return std::atan2(s * u.x, s * u.z) * kDegrees;
}

}  // namespace

// ---- PlayerMovement ---------------------------------------------------------------

void PlayerMovement::awake() { defaultY = FPSCamera->object().localPosition().y; }

void PlayerMovement::start() {
    playerChracterController = getComponent<CharacterController>();
    shouldMove = true;
}

void PlayerMovement::update() {
    if (shouldMove) Movement();
}

void PlayerMovement::Movement() {
    // Pressed to the ground rather than gathering fall speed while standing.
    if (playerChracterController->isGrounded() && velocity.y < 0) velocity.y = -2;

    const float x = TouchInput::getAxis("Horizontal");
    const float z = TouchInput::getAxis("Vertical");
    // Normalised: any deflection walks at full speed and diagonals are no faster.
    const SceneObject& body = object();
    const Vec3 move = normalize(body.right() * x + body.forward() * z);

    if (playerChracterController->isGrounded() && TouchInput::getButtonDown("Jump"))
        velocity.y = std::sqrt(jumpHeight * -2 * gravity);

    const float dt = Time::deltaTime();
    playerChracterController->move(move * speed * dt);
    velocity.y += gravity * dt;
    playerChracterController->move(velocity * dt);

    HeadBob(move);
}

void PlayerMovement::HeadBob(Vec3 move) {
    const float dt = Time::deltaTime();
    Camera& rig = *FPSCamera;
    if (std::fabs(move.x) > 0.1f || std::fabs(move.z) > 0.1f) {
        timer += dt;
        SceneObject& o = rig.object();
        Vec3 p = o.localPosition();
        p.y = defaultY + std::sin(timer * UpFrequencyWalk) * UpAmplitudeWalk;
        o.setLocalPosition(p);
        // Both fields scale the rate: the sway always spans -1..+1 degree. It
        // runs on game time, not on time walked.
        rig.lensRoll = static_cast<float>(std::cos(Time::time() * sideFrequencyWalk * sideAmplitudeWalk));
    } else {
        // The height stays where the bob left it and the timer keeps its
        // phase, so the next steps carry on from there.
        rig.lensRoll += (0 - rig.lensRoll) * clamp01(dutchSpeedMultipier * dt);
    }
}

void PlayerMovement::reflect(Reflect<PlayerMovement>& r) {
    r.field("gravity", &PlayerMovement::gravity)
        .field("speed", &PlayerMovement::speed)
        .field("jumpHeight", &PlayerMovement::jumpHeight)
        .field("shouldMove", &PlayerMovement::shouldMove)
        .field("shouldMouseMove", &PlayerMovement::shouldMouseMove)
        .field("FPSCamera", &PlayerMovement::FPSCamera)
        .field("UpFrequencyWalk", &PlayerMovement::UpFrequencyWalk)
        .field("UpAmplitudeWalk", &PlayerMovement::UpAmplitudeWalk)
        .field("sideFrequencyWalk", &PlayerMovement::sideFrequencyWalk)
        .field("sideAmplitudeWalk", &PlayerMovement::sideAmplitudeWalk)
        .field("dutchSpeedMultipier", &PlayerMovement::dutchSpeedMultipier);
    r.op("IsplayerAllowedToMove", &PlayerMovement::IsplayerAllowedToMove)
        .op("IsMouseAllowedToMove", &PlayerMovement::IsMouseAllowedToMove);
}

// ---- movement ---------------------------------------------------------------------

void movement::update() {
    const Vec3 input = normalize(Vec3{Input::getAxis("Horizontal"), 0, Input::getAxis("Vertical")});
    if (length(input) < 0.1f) return;
    Camera* cam = Camera::main();
    if (!cam) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no active camera tagged \"MainCamera\""};
    SceneObject& self = object();
    const Quat heading = Quat::axisAngle(Vec3::up(), yawDegrees(cam->object().rotation()) / kDegrees);
    self.setRotation(slerp(self.rotation(), heading, clamp01(Time::deltaTime() * 10)));
    Ref<CharacterController> controller = getComponent<CharacterController>();
    controller->move(self.rotation() * input * Speed * Time::deltaTime());
}

void movement::reflect(Reflect<movement>& r) { r.field("Speed", &movement::Speed); }
