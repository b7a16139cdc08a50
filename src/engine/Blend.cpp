// The headless model of skinned meshes: blend-shape names and weights, the
// state the renderer will draw and the tests read.
#include "platform/Blend.h"

#include <string>

#include "engine/Internals.h"

namespace {
std::string shapesText(std::size_t n) { return std::to_string(n) + (n == 1 ? " blend shape" : " blend shapes"); }
}  // namespace

void SkinnedMeshRenderer::awake() {
    const std::size_t shapes = blendShapes.size();
    if (weights.size() > shapes) {
        const std::size_t given = weights.size();
        weights.resize(shapes);
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, &weights,
                         std::to_string(given) + " weights for " + shapesText(shapes) + "; the extra ones are dropped"};
    }
    // Every shape gets its slot now, so setting a weight later never grows the list.
    weights.resize(shapes, 0.f);
}

void SkinnedMeshRenderer::requireIndex(int index) const {
    if (index >= 0 && index < blendShapeCount()) return;
    throw SceneFault{SceneFault::Kind::IndexOutOfRange, nullptr,
                     "blend shape index " + std::to_string(index) + " of " + engine::describe(this) +
                         " is out of range (" + shapesText(blendShapes.size()) + ")"};
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    requireIndex(index);
    const auto i = static_cast<std::size_t>(index);
    // Shapes named by code after the mesh woke have no slot yet.
    if (i >= weights.size()) weights.resize(blendShapes.size(), 0.f);
    weights[i] = weight;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    requireIndex(index);
    const auto i = static_cast<std::size_t>(index);
    return i < weights.size() ? weights[i] : 0.f;
}

int SkinnedMeshRenderer::blendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i] == name) return static_cast<int>(i);
    return -1;
}

void SkinnedMeshRenderer::reflect(Reflect<SkinnedMeshRenderer>& r) {
    r.field("mesh", &SkinnedMeshRenderer::mesh)
        .field("material", &SkinnedMeshRenderer::material)
        .field("blendShapes", &SkinnedMeshRenderer::blendShapes)
        .field("weights", &SkinnedMeshRenderer::weights);
}
