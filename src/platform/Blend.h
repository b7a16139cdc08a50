// Skinned meshes with blend shapes (morph targets). Each shape has a name and
// a weight, conventionally 0 to 100; weights are kept exactly as given, below
// 0 and above 100 included, and the renderer decides what those look like.
#pragma once

#include <string>
#include <string_view>

#include "platform/Reflect.h"

class SkinnedMeshRenderer : public Behaviour {
public:
    std::string mesh;
    std::string material;
    // The mesh's shapes by name, in index order (scene data).
    List<std::string> blendShapes;
    // Starting weights by index (scene data); shapes past its end start at 0.
    // A list longer than the shapes is a scene fault met when the mesh wakes.
    List<float> weights;

    int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    // An index outside the mesh's shapes is a scene fault: the step stops.
    void setBlendShapeWeight(int index, float weight);
    float getBlendShapeWeight(int index) const;
    // The index of the first shape of that name, or -1.
    int blendShapeIndex(std::string_view name) const;

    static void reflect(Reflect<SkinnedMeshRenderer>& r);

protected:
    void awake() override;

private:
    void requireIndex(int index) const;
};
