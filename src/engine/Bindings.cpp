#include "engine/Bindings.h"

namespace engine {
namespace {

using K = KeyCode;

// In the order of Action.
constexpr Binding kBindings[kActionCount] = {
    {.action = Action::Walk, .name = "WASD", .right = {K::D, K::RightArrow}, .left = {K::A, K::LeftArrow},
     .up = {K::W, K::UpArrow}, .down = {K::S, K::DownArrow}},
    {.action = Action::Look, .name = "mouse", .mouseMotion = true},
    {.action = Action::Jump, .name = "Space", .keys = {K::Space}},
    {.action = Action::Guide, .name = "left button", .mouseButton = 0},
    {.action = Action::Pause, .name = "Esc", .keys = {K::Escape}},
};

constexpr bool inOrder() {
    for (int i = 0; i < kActionCount; ++i)
        if (static_cast<int>(kBindings[i].action) != i) return false;
    return true;
}
static_assert(inOrder(), "one row per action, in the order of Action");

}  // namespace

const Binding& binding(Action action) { return kBindings[static_cast<int>(action)]; }

}  // namespace engine
