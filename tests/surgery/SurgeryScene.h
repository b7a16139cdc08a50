// Shared pieces of the surgery tests: a probe that records what the scene
// data binds to it, and argument helpers for bound calls.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace surgerytest {

// Records every Hit in order.
class HitProbe : public Behaviour {
public:
    std::vector<int> order;
    int pokes = 0;
    void Hit(int which) { order.push_back(which); }
    void Poke() { ++pokes; }
    int count(int which) const { return static_cast<int>(std::count(order.begin(), order.end(), which)); }
    static void reflect(Reflect<HitProbe>& r) { r.op("Hit", &HitProbe::Hit); }
};

inline void registerProbe() {
    static const bool registered = [] {
        typeRegistry().add<HitProbe>("SurgeryHitProbe");
        return true;
    }();
    (void)registered;
}

// A binding list that calls the probe's Hit(which).
inline std::string hit(int which) {
    return R"([ { "target": "#probe", "type": "SurgeryHitProbe", "op": "Hit", "arg": )" + std::to_string(which) +
           " } ]";
}
inline const char* kProbeObject = R"({ "id": "probe", "name": "Probe", "components": { "SurgeryHitProbe": {} } })";

inline Value floatArg(float f) {
    Value v;
    v.kind = Value::Kind::Float;
    v.f = f;
    return v;
}
inline Value objectArg(const SceneObject* o) {
    Value v;
    v.kind = Value::Kind::Object;
    if (o) v.h = o->handle();
    return v;
}

}  // namespace surgerytest
