// The shadow of one light: the first active light that casts shadows renders
// the depth of the scene's meshes into a map, and the mesh shader compares
// against it for that light alone. A point light sees the scene through a
// perspective aimed at the meshes' middle, a directional one along its axis.
#pragma once

#include <span>
#include <vector>

#include "engine/desktop/GlSupport.h"
#include "engine/desktop/Meshes.h"

class SceneObject;

namespace engine::desktop {

// Where the mesh of a MeshRenderer is drawn: its object's pose, sized and
// moved by a MeshSize on the same object. `scale` is the size per axis.
Mat4 drawnPose(const SceneObject& o, Vec3* scale = nullptr);

class ShadowPass {
public:
    static constexpr int kMapSize = 1024;
    // `meshProgram` is the lit program whose shadow uniforms `bind` sets.
    // False when GL refuses the map; `render` then renders nothing.
    bool init(const char* glslVersion, unsigned meshProgram);
    void shutdown();
    // Renders the map for this frame from the meshes in `meshVao`, leaving out
    // the objects in `skip` (whose own mesh is not drawn); false, with nothing
    // rendered, when `enabled` is off or no active light casts shadows.
    bool render(bool enabled, unsigned meshVao, const std::vector<BuiltinMesh>& meshes,
                std::span<const SceneObject* const> skip);
    // The light whose map was rendered this frame, or none.
    const SceneObject* light() const { return light_; }
    // Sets the mesh program's shadow uniforms (the program in use): `slot` is
    // the light's place among the lights the program was given, -1 for none.
    void bind(int slot) const;

private:
    unsigned depthProgram_ = 0, framebuffer_ = 0, map_ = 0;
    int atMvp_ = -1, atMatrix_ = -1, atSlot_ = -1, atMap_ = -1;
    Mat4 lightViewProj_;
    const SceneObject* light_ = nullptr;
    bool ready_ = false;
};

}  // namespace engine::desktop
