// The shadow of one light: the first active light that casts shadows renders
// the depth of the scene's meshes and models (morphed and skinned as they are
// drawn) into a map, and the mesh shader compares against it for that light
// alone. A point light sees the scene through a
// perspective aimed at the meshes' middle, a directional one along its axis.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/desktop/GlSupport.h"
#include "engine/desktop/Meshes.h"
#include "engine/desktop/Model.h"

class SceneObject;
class SkinnedMeshRenderer;

namespace engine::desktop {

// Where the mesh of a MeshRenderer is drawn: its object's pose, sized and
// moved by a MeshSize on the same object. `scale` is the size per axis.
Mat4 drawnPose(const SceneObject& o, Vec3* scale = nullptr);

// The mesh name `o` draws: its active MeshRenderer's, else its active
// SkinnedMeshRenderer's when that names one; nullptr when it draws none.
// `skinned` is the active SkinnedMeshRenderer, or nullptr.
const std::string* drawnMesh(const SceneObject& o, const SkinnedMeshRenderer*& skinned);

// How `model` is deformed where `o` draws it, placed at (at, q, s): each morph
// target's weight (1 the whole offset) and, with a skin, each joint's matrix
// from mesh space at rest to where its bone object puts it, in mesh space. A
// joint without its bone stays at rest; the first such joint's name is
// returned, else nullptr.
const std::string* deformModel(const SceneObject& o, const ModelCache::Model& model,
                               const SkinnedMeshRenderer* skinned, Vec3 at, Quat q, Vec3 s,
                               float (&weights)[ModelCache::kMaxMorphs],
                               std::array<Mat4, ModelCache::kMaxJoints>& joints);

class ShadowPass {
public:
    static constexpr int kMapSize = 1024;
    // `meshProgram` is the lit program whose shadow uniforms `bind` sets.
    // False when GL refuses the map; `render` then renders nothing.
    bool init(const char* glslVersion, unsigned meshProgram);
    void shutdown();
    // Renders the map for this frame from the built-in meshes in `meshVao`
    // and the models of `models` (a model that cannot be used casts the
    // stand-in box it is drawn as), leaving out the objects in `skip` (whose
    // own mesh is not drawn); false, with nothing rendered, when `enabled` is
    // off or no active light casts shadows.
    bool render(bool enabled, unsigned meshVao, const std::vector<BuiltinMesh>& meshes, ModelCache& models,
                std::span<const SceneObject* const> skip);
    // The light whose map was rendered this frame, or none.
    const SceneObject* light() const { return light_; }
    // Sets the mesh program's shadow uniforms (the program in use): `slot` is
    // the light's place among the lights the program was given, -1 for none.
    void bind(int slot) const;

private:
    unsigned depthProgram_ = 0, framebuffer_ = 0, map_ = 0;
    int atMvp_ = -1, atMatrix_ = -1, atSlot_ = -1, atMap_ = -1;
    int atMorph_ = -1, atSkinned_ = -1, atJoints_ = -1;
    std::array<Mat4, ModelCache::kMaxJoints> joints_{};
    Mat4 lightViewProj_;
    const SceneObject* light_ = nullptr;
    bool ready_ = false;
};

}  // namespace engine::desktop
