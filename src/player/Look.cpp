// Look, the centre ray, the pointer-following tool and the keyboard queries.
#include "player/Look.h"

#include <limits>

#include "core/GameManager.h"
#include "platform/Animation.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/PlayerMovement.h"
#include "surgery/Chest.h"

namespace {

constexpr float kRadians = 3.14159265358979f / 180.f;

Camera& mainCamera() {
    Camera* cam = Camera::main();
    if (!cam) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no active camera tagged \"MainCamera\""};
    return *cam;
}

// A chest collider without its step is a scene fault of the ray that hit it.
ChestOpenEvents& chestStepOf(const SceneObject& hit) {
    Ref<ChestOpenEvents> step = hit.getComponent<ChestOpenEvents>();
    if (!step)
        throw SceneFault{SceneFault::Kind::Missing, nullptr,
                         "\"" + hit.path() + "\" is tagged \"chest\" but has no ChestOpenEvents"};
    return *step;
}

template <class T>
T& partOf(const SceneObject& o, const char* what) {
    // The type T decides what is looked up; what only names it in the fault's message, so the two
    // must be kept in step by hand.
    Ref<T> part = o.getComponent<T>();
    if (!part) throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + o.path() + "\" has no " + what};
    return *part;
}

}  // namespace

// ---- Mouselook ----------------------------------------------------------------------

void Mouselook::update() {
    const float dt = Time::deltaTime();
    const float dx = TouchInput::getAxis("Mouse X") * mouseSensiivity * dt;
    const float dy = TouchInput::getAxis("Mouse Y") * mouseSensiivity * dt;
    // The pitch is kept as a running angle in degrees so that it can be limited: at 80, a dy of
    // -20 would give 100 and is held at 90, which stops the view from tipping over backwards.
    xRotation = std::clamp(xRotation - dy, -90.f, 90.f);

    Ref<GameManager> manager = GameManager::Instance();
    if (!manager) return;
    Ref<PlayerMovement> walker = manager->PlayerInstance();
    if (!walker || !walker->shouldMouseMove) return;
    // Pitch is set outright from xRotation on this object, while yaw is multiplied onto the
    // player's present rotation. Keeping them on separate objects means looking up or down does
    // not tilt the player.
    object().setLocalRotation(Quat::axisAngle(Vec3::right(), xRotation * kRadians));
    SceneObject& body = *player;
    body.setLocalRotation(body.localRotation() * Quat::axisAngle(Vec3::up(), dx * kRadians));
}

void Mouselook::reflect(Reflect<Mouselook>& r) {
    r.field("player", &Mouselook::player).field("mouseSensiivity", &Mouselook::mouseSensiivity);
}

// ---- Raycast ------------------------------------------------------------------------

void Raycast::start() { thisSate.clear(); }

void Raycast::update() {
    if (!isRayCastingAllowed) return;
    const Ray ray = mainCamera().viewportPointToRay({0.5f, 0.5f});
    const auto hit = Physics::raycast(ray, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers);
    // The flag alone is not enough: start clears the state word, so hits are ignored until one is
    // set. A word other than the two below matches no branch and also does nothing.
    if (!hit || thisSate.empty()) return;
    SceneObject* o = hit->object.get();
    if (!o) return;
    // This branch leaves isRayCastingAllowed as it is, so the step can run again on each frame
    // that still hits a chest. The lever branch differs: pickUp turns casting off after one lever.
    if (thisSate == "chest") {
        if (!o->compareTag("chest")) return;
        Log::info(o->tag());
        chestStepOf(*o).Destroy();
        knife->setPosition(hit->point);
    } else if (thisSate == "lever") {
        if (o->compareTag("lever")) pickUp(*o);
    }
}

void Raycast::pickUp(SceneObject& lever) {
    SceneObject& holder = *pickParent;
    lever.setPosition(holder.position());
    partOf<SphereCollider>(lever, "SphereCollider").setEnabled(true);
    // The lever's mount goes to the holder, and the lever with it.
    SceneObject* mount = lever.parent();
    if (!mount) throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + lever.path() + "\" has no parent"};
    mount->setParent(&holder);
    partOf<Animator>(lever, "Animator").play("LiverJugle");
    // Set last, so a fault thrown for a missing part above leaves casting allowed.
    isRayCastingAllowed = false;
}

void Raycast::reflect(Reflect<Raycast>& r) {
    r.field("detactablelayer", &Raycast::detactablelayer)
        .field("chestCaster", &Raycast::chestCaster)
        .field("knife", &Raycast::knife)
        .field("pickParent", &Raycast::pickParent)
        .field("isRayCastingAllowed", &Raycast::isRayCastingAllowed);
    r.op("castingAllowed", &Raycast::castingAllowed).op("SetCastingState", &Raycast::SetCastingState);
}

// ---- Mouse --------------------------------------------------------------------------

void Mouse::update() {
    if (!isAllowedToMove) return;
    const Vec2 pointer = Input::pointerPosition();
    const Vec3 p = mainCamera().screenToWorldPoint({pointer.x, pointer.y, 0});
    SceneObject& self = object();
    const Vec3 here = self.position();
    // Height is kept and only x and z follow the pointer, each held within 20 units of the world
    // origin: a pointer at x = 35 gives a target of 20.
    const Vec3 target{std::clamp(p.x, -20.f, 20.f), here.y, std::clamp(p.z, -20.f, 20.f)};
    // Covers a share of the remaining distance, so the tool slows as it nears the target. A 0.02 s
    // frame moves it 6% of the way; a 0.5 s frame would give 1.5, which the clamp cuts to 1 so
    // that it lands on the target without overshooting.
    const Vec3 next = lerp(here, target, clamp01(Time::deltaTime() * 3));
    self.setPosition(next);

    // Cast from the new position along the tool's own downward axis, so turning the tool turns the
    // ray too. It reaches 20 units and uses detactablelayer's bits as the layer mask.
    const auto hit = Physics::raycast(next, -self.up(), 20, static_cast<std::uint32_t>(detactablelayer));
    if (!hit) return;
    SceneObject* o = hit->object.get();
    if (!o) return;
    if (o->compareTag("chest")) {
        Log::info(o->tag());
        chestStepOf(*o).Destroy();
    }
    Log::info(o->name());
}

void Mouse::reflect(Reflect<Mouse>& r) {
    r.field("speed", &Mouse::speed)
        .field("detactablelayer", &Mouse::detactablelayer)
        .field("isAllowedToMove", &Mouse::isAllowedToMove)
        .field("knife", &Mouse::knife);
    r.op("inti", &Mouse::inti);
}

// ---- InputHelper --------------------------------------------------------------------

namespace {
// A code outside the engine's keys is a key that is never down.
KeyCode keyOf(int key) {
    // Both ends are excluded: zero, negative codes, Count itself and anything above it become
    // None, so no out-of-range value is cast to KeyCode.
    return key > 0 && key < static_cast<int>(KeyCode::Count) ? static_cast<KeyCode>(key) : KeyCode::None;
}
}  // namespace

// Answers true even for codes that keyOf turns into None; the two queries below report those as
// not pressed.
bool InputHelper::IsKeySupported(int) { return true; }
bool InputHelper::GetKey(int key) {
    const KeyCode k = keyOf(key);
    // The None test comes first and short-circuits, so Input is not asked about an invalid code.
    return k != KeyCode::None && Input::getKey(k);
}
bool InputHelper::GetKeyDown(int key) {
    const KeyCode k = keyOf(key);
    return k != KeyCode::None && Input::getKeyDown(k);
}
