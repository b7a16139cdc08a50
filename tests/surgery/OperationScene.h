// Shared pieces of the cutting-controller tests: a top-down orthographic
// operating camera, the game manager the controllers fade the vignette
// through, and argument helpers for bound calls.
#pragma once

#include <string>

#include "SurgeryScene.h"

namespace surgerytest {

// The game manager with its vignette (and `extra` behaviours beside it) and a
// camera looking straight down on the operating table from 10 units up.
inline std::string operatingRoom(const std::string& extra = "") {
    return R"(
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#environment", "PostVolume": "#vignette" }, "SaveManager": {} )" +
           extra + R"( } },
  { "id": "environment", "name": "Environment" },
  { "id": "vignette", "name": "Vignette", "components": { "PostProcessVolume": { "weight": 0 } } },
  { "id": "camera", "name": "MainCamera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
    "components": { "Camera": { "orthographic": true, "orthographicSize": 5 } } })";
}

inline Value intArg(int i) {
    Value v;
    v.kind = Value::Kind::Int;
    v.i = i;
    return v;
}
inline Value boolArg(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.b = b;
    return v;
}

// "#a", "#b" as a JSON list.
inline std::string refList(const std::vector<std::string>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? ", \"#" : "\"#") + ids[i] + "\"";
    return s + "]";
}

}  // namespace surgerytest
