#include "engine/desktop/Hands.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "platform/IK.h"
#include "platform/Render.h"

namespace engine::desktop {
namespace {

// The parts in the hand's own space, for a right hand; metres, roughly a gloved hand.
struct Part {
    const char* mesh;
    Vec3 centre, turnDegrees, size;
};
// A capsule is 2 tall along y: laid along z by a quarter turn about x.
constexpr Part kRightHand[kHandParts] = {
    {"Cube", {0, 0, 0}, {0, 0, 0}, {0.085f, 0.028f, 0.095f}},
    {"CoarseCapsule", {-0.03f, 0, 0.075f}, {90, 0, 0}, {0.018f, 0.024f, 0.018f}},
    {"CoarseCapsule", {-0.01f, 0, 0.082f}, {90, 0, 0}, {0.019f, 0.027f, 0.019f}},
    {"CoarseCapsule", {0.01f, 0, 0.08f}, {90, 0, 0}, {0.019f, 0.026f, 0.019f}},
    {"CoarseCapsule", {0.03f, 0, 0.07f}, {90, 0, 0}, {0.017f, 0.021f, 0.017f}},
    {"CoarseCapsule", {-0.052f, -0.005f, 0.02f}, {90, -35, 0}, {0.02f, 0.022f, 0.02f}},
};

}  // namespace

std::array<HandPart, kHandParts> handModel(const Mat4& hand, bool left) {
    std::array<HandPart, kHandParts> out{};
    const float side = left ? -1.f : 1.f;
    for (int i = 0; i < kHandParts; ++i) {
        const Part& p = kRightHand[i];
        // A left hand is the right one mirrored across the hand's own x.
        const Vec3 c{p.centre.x * side, p.centre.y, p.centre.z};
        const Vec3 turn{p.turnDegrees.x, p.turnDegrees.y * side, p.turnDegrees.z * side};
        out[static_cast<std::size_t>(i)] = {p.mesh, hand * pose(c, Quat::euler(turn), p.size)};
    }
    return out;
}

std::size_t ikHands(std::span<const SceneObject*> out, std::span<bool> left) {
    std::size_t n = 0;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        Ref<FullBodyIK> ik = o->getComponent<FullBodyIK>();
        if (!ik || !ik->isActiveAndEnabled()) continue;
        const SceneObject* hands[2] = {ik->leftHand.get(), ik->rightHand.get()};
        for (int i = 0; i < 2; ++i) {
            const SceneObject* h = hands[i];
            if (!h || !h->activeInHierarchy() || n == out.size() || n == left.size()) continue;
            out[n] = h;
            left[n] = i == 0;
            ++n;
        }
    }
    return n;
}

void normalMatrix(const Mat4& m, float (&out)[9]) {
    auto a = [&](int r, int c) { return m.at(r, c); };
    const float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
                c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    std::fill(std::begin(out), std::end(out), 0.f);
    if (!(std::abs(det) > 1e-20f)) return;
    // The inverse transpose is the cofactor matrix over the determinant.
    const float cof[3][3] = {
        {c00, c01, c02},
        {a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0), a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)},
        {a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1), a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2), a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = cof[r][c] / det;
}

}  // namespace engine::desktop
