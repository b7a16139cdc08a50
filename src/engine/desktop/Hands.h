// The doctor's hands as the window draws them: a palm, four fingers and a
// thumb of built-in meshes, posed where the IK solver put each hand object of
// a FullBodyIK rig. The model stands in for the hand object's own mesh.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "engine/desktop/GlSupport.h"

class SceneObject;

namespace engine::desktop {

struct HandPart {
    const char* mesh;  // a built-in mesh's name
    Mat4 model;        // world space
};
inline constexpr int kHandParts = 6;

// The parts of a hand posed by `hand` (position, rotation and scale): the
// fingers point along its forward axis, the palm faces down its -y, and the
// thumb is on its inner side (+x for a left hand, -x for a right one).
std::array<HandPart, kHandParts> handModel(const Mat4& hand, bool left);

// The hand objects of the active FullBodyIK rigs, in scene order, at most
// `out.size()`; `left[i]` tells which hand `out[i]` is.
std::size_t ikHands(std::span<const SceneObject*> out, std::span<bool> left);

// The matrix that carries normals for `model`: the inverse transpose of its
// upper 3x3, column-major. A degenerate model gives zero normals.
void normalMatrix(const Mat4& model, float (&out)[9]);

}  // namespace engine::desktop
