// The reflection registry, the engine's own reflected types, and the headless
// models of widgets and sound.
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/Internals.h"
#include "platform/Animation.h"
#include "platform/Log.h"
#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/IK.h"
#include "platform/Blend.h"
#include "platform/CameraShake.h"
#include "platform/Cursor.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/ScreenOverlay.h"
#include "platform/Time.h"
#include "platform/UI.h"

// ---- Registry ----------------------------------------------------------------

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    // Null means the name is free. adopt relies on that before filing a type, and the scene
    // checker turns it into an "unknown behaviour type" message.
    return it == byName_.end() ? nullptr : it->second;
}

// Takes ownership of the record. byName_ keeps raw pointers to records owned through unique_ptr in
// types_, so growing the vector moves the owners but not the records, and the returned reference
// stays valid.
TypeInfo& TypeRegistry::adopt(std::unique_ptr<TypeInfo> info) {
    // An empty reason tells refuse that the name is already taken. The caller still gets a usable
    // TypeInfo back, but one that find will not return.
    if (find(info->name)) return refuse(std::move(info), {});
    if (info->cppName.empty()) info->cppName = info->name;
    // The index entry must be made before the push below, because info is null once it has been
    // moved into types_.
    byName_.emplace(info->name, info.get());
    types_.push_back(std::move(info));
    return *types_.back();
}

// Looks for a registered type other than `base` that derives from it and whose `holds` test
// accepts the probe. Types are tried in registration order and the first match is returned; null
// means there is none.
const TypeInfo* TypeRegistry::closerBase(const Behaviour& probe, const TypeInfo& base) const {
    for (const auto& t : types_)
        if (t.get() != &base && t->holds && t->holds(probe) && t->isA(&base)) return t.get();
    return nullptr;
}

// Reports a rejected type and keeps its record alive in refused_, so the reference handed back
// does not dangle while the caller goes on using it. An empty `why` is valid just for a name
// already in the index, since the duplicate message dereferences what find returns.
TypeInfo& TypeRegistry::refuse(std::unique_ptr<TypeInfo> info, const std::string& why) {
    std::string line = "type name \"" + info->name + "\" ";
    if (why.empty())
        line += "registered twice: " + find(info->name)->cppName + " and " + info->cppName;
    else
        line += "(" + info->cppName + ") refused: " + why;
    // Logged before the string is moved away. The copy kept in errors_ is what registerTypes tests
    // before it lets the program go on.
    Log::error(line);
    errors_.push_back(std::move(line));
    refused_.push_back(std::move(info));
    return *refused_.back();
}

std::string detail::readableName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so it is released with free rather than delete.
    // When demangling fails, the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // Test and file-local types: the namespace says nothing a reader needs.
    constexpr std::string_view kAnonymous = "(anonymous namespace)::";
    // Each search resumes where the last piece was cut out, so names nested in template arguments
    // are shortened too: "Box<(anonymous namespace)::Item>" becomes "Box<Item>".
    for (auto at = text.find(kAnonymous); at != std::string::npos; at = text.find(kAnonymous, at))
        text.erase(at, kAnonymous.size());
    return text;
}

// ---- Walking reflected values --------------------------------------------------

namespace {
// Depth-first search for the address `where` inside a reflected value. `path` holds the route so
// far: a match leaves the full route in it, and a failed branch is cut back to its earlier length.
bool pathTo(const ValueInfo& v, void* value, const void* where, std::string& path) {
    // The enclosing value is compared before its parts. A record and a first member at the same
    // address therefore give the record's path, not the member's.
    if (value == where) return true;
    if (v.kind == FieldKind::List && v.at) {
        const std::size_t n = v.size(value);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t mark = path.size();
            path += '[' + std::to_string(i) + ']';
            if (pathTo(*v.element, v.at(value, i), where, path)) return true;
            path.resize(mark);
        }
    } else if (v.kind == FieldKind::Record) {
        for (const FieldInfo& f : v.record->fields) {
            const std::size_t mark = path.size();
            path += '.' + f.name;
            if (pathTo(*f.value, f.at(value), where, path)) return true;
            path.resize(mark);
        }
    }
    return false;
}
}  // namespace

// Turns an address inside a behaviour into a readable path such as "normalLook.color". The
// behaviour's own type is searched first, then its bases in turn. A null address, a behaviour
// without a type, or an address in no reflected field gives an empty string.
std::string fieldPathAt(Behaviour& b, const void* where) {
    if (!where || !b.type()) return {};
    for (const TypeInfo* t = b.type(); t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            std::string path = f.name;
            if (pathTo(*f.value, f.address(b), where, path)) return path;
        }
    return {};
}

// Visits the handles inside one reflected value, going down through lists and records. `fn` may
// change the handle it is given, as the result is stored back. Events go to `onEvent`; their
// bindings are not passed to `fn` here.
void forEachReference(const ValueInfo& v, void* value, const std::function<void(Handle&)>& fn,
                      const std::function<void(SceneEvent&)>& onEvent) {
    switch (v.kind) {
        case FieldKind::ObjectRef:
        case FieldKind::BehaviourRef: {
            // Every Ref<T> is one Handle, whatever T is.
            Handle h;
            std::memcpy(&h, value, sizeof h);
            fn(h);
            std::memcpy(value, &h, sizeof h);
            break;
        }
        case FieldKind::List:
            // A list whose elements are plain values, such as floats, is passed over without a
            // loop, however long it is.
            if (v.at && (v.element->kind == FieldKind::ObjectRef || v.element->kind == FieldKind::BehaviourRef ||
                         v.element->kind == FieldKind::List || v.element->kind == FieldKind::Record)) {
                const std::size_t n = v.size(value);
                for (std::size_t i = 0; i < n; ++i) forEachReference(*v.element, v.at(value, i), fn, onEvent);
            }
            break;
        case FieldKind::Record:
            for (const FieldInfo& f : v.record->fields) forEachReference(*f.value, f.at(value), fn, onEvent);
            break;
        case FieldKind::Event:
            // Calling an empty std::function throws, so a caller with no interest in events may
            // pass one and have them skipped.
            if (onEvent) onEvent(*static_cast<SceneEvent*>(value));
            break;
        default:
            break;
    }
}

// Built on the first call, so code that registers types does not depend on the order in which
// static objects are initialised.
TypeRegistry& typeRegistry() {
    static TypeRegistry r;
    return r;
}

namespace engine {
// The engine's types and the game's have separate flags. A call with null registers the engine's
// alone, and a later call can still add the game's. After one game function has run, a different
// one passed later is not called.
void registerTypes(void (*registerGame)(TypeRegistry&)) {
    static bool engineDone = false;
    static bool gameDone = false;
    TypeRegistry& r = typeRegistry();
    if (!engineDone) {
        engineDone = true;
        // The scene object itself, as a target of event bindings.
        auto object = std::make_unique<TypeInfo>();
        // The scene checker looks up this exact name to tell a binding on the object itself from a
        // binding on one of its behaviours.
        object->name = "SceneObject";
        TypeSlot<SceneObject>::info = object.get();
        Reflect<SceneObject> ro(*object);
        ro.op("SetActive", &SceneObject::setActive);
        r.adopt(std::move(object));

        auto behaviour = std::make_unique<TypeInfo>();
        behaviour->name = "Behaviour";
        TypeSlot<Behaviour>::info = behaviour.get();
        Reflect<Behaviour> rb(*behaviour);
        rb.op("SetEnabled", &Behaviour::setEnabled);
        r.adopt(std::move(behaviour));

        r.add<Image>("Image");
        r.add<Button>("Button");
        r.add<Text>("Text");
        r.add<Slider>("Slider");
        r.add<Dropdown>("Dropdown");
        r.add<Cursor>("Cursor");
        r.add<PostProcessVolume>("PostProcessVolume");
        r.add<Animator>("Animator");
        r.add<TimelinePlayer>("TimelinePlayer");
        r.add<AudioSource>("AudioSource");
        r.add<ParticleSystem>("ParticleSystem");
        r.add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
        r.add<ImpulseSource>("ImpulseSource");
        r.add<ImpulseListener>("ImpulseListener");
        r.add<FullBodyIK>("FullBodyIK");
        // The base collider is abstract in scene data: only its shapes are made.
        r.add<Collider>("Collider").create = nullptr;
        r.add<BoxCollider>("BoxCollider");
        r.add<SphereCollider>("SphereCollider");
        r.add<CapsuleCollider>("CapsuleCollider");
        r.add<MeshCollider>("MeshCollider");
        r.add<MeshRenderer>("MeshRenderer");
        r.add<Rigidbody>("Rigidbody");
        r.add<CharacterController>("CharacterController");
        r.add<Camera>("Camera");
        // How the window draws meshes and widgets.
        reflectEnum<Light::Kind>("LightType", {{"Directional", 0}, {"Point", 1}});
        reflectEnum<Graphic::Align>("TextAlign", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
        reflectEnum<Graphic::Fill>("FillMethod", {{"Horizontal", 0}, {"Vertical", 1}, {"Radial", 2}});
        r.add<Material>("Material");
        r.add<MeshSize>("MeshSize");
        r.add<Light>("Light");
        r.add<RectTransform>("RectTransform");
        r.add<Graphic>("Graphic");
    }
    if (registerGame && !gameDone) {
        gameDone = true;
        registerGame(r);
    }
    // A refused registration would leave scene files naming the wrong type:
    // the line is out already, and nothing may start on a half-known table.
    if (!r.errors().empty()) std::exit(1);
}
}  // namespace engine

// ---- Widgets -------------------------------------------------------------------

void Image::reflect(Reflect<Image>& r) {
    r.field("fillAmount", &Image::fillAmount_).field("sprite", &Image::sprite_);
    r.op("SetFillAmount", &Image::setFillAmount);
}

// A layer over the whole game (a full-screen advert) takes every press.
bool Button::click() {
    // False means the press was refused and onClick did not run.
    if (!isActiveAndEnabled() || !interactable || ScreenOverlays::coverGame()) return false;
    onClick.invoke();
    return true;
}
void ButtonLook::reflect(Reflect<ButtonLook>& r) {
    r.field("color", &ButtonLook::color).field("sprite", &ButtonLook::sprite);
}
void Button::reflect(Reflect<Button>& r) {
    r.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
    r.field("normalLook", &Button::normalLook)
        .field("hoverLook", &Button::hoverLook)
        .field("pressedLook", &Button::pressedLook)
        .field("disabledLook", &Button::disabledLook);
}

// Out of line on purpose: g++ 12 at -O3 reports a false -Wrestrict overlap
// when a short literal's assign is inlined into a caller.
void Text::setText(std::string_view t) {
    // Writing an empty string also ends the absent state, so "present but empty" stays distinct
    // from "absent".
    absent_ = false;
    text_.assign(t);
}
void Text::append(std::string_view t) {
    absent_ = false;
    text_.append(t);
}

void Text::reflect(Reflect<Text>& r) {
    r.field("text", &Text::text_);
    r.op("SetText", &Text::setTextOp);
}

void Slider::setValue(float v) {
    // std::clamp needs its low bound first, so reversed limits are put in order: with minValue 10
    // and maxValue 0, a request for 12 gives 10.
    float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // Compared after clamping, so pushing further past an end raises no event: at 1 in a 0 to 1
    // range, a request for 5 changes nothing. The new value is stored before the event, so
    // handlers that read the slider see it.
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.invoke();
}
void Slider::reflect(Reflect<Slider>& r) {
    // A scene file's value is written straight into value_, without the setter, so loading raises
    // no onValueChanged. The SetValue operation clamps and notifies.
    r.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged);
    r.op("SetValue", &Slider::setValue);
}

void Dropdown::setValue(int v) {
    // Setting the current value again is silent, which also stops a handler that sets the same
    // value from calling itself without end.
    if (v == value_) return;
    value_ = v;
    onValueChanged.invoke();
}
void Dropdown::reflect(Reflect<Dropdown>& r) {
    r.field("options", &Dropdown::options).field("value", &Dropdown::value_)
        .atLeast(-1).field("onValueChanged", &Dropdown::onValueChanged);
    r.op("SetValue", &Dropdown::setValue);
}

void PostProcessVolume::reflect(Reflect<PostProcessVolume>& r) { r.field("weight", &PostProcessVolume::weight); }
