// The shadow of one light: the first active light that casts shadows renders
// the depth of the meshes and models that can cast into the view (morphed
// and skinned as they are drawn) into a map, and the lit shader compares
// against it for that light alone. The map is fitted to what the camera
// sees: a directional light's box covers the seen surfaces within the
// camera's view and reaches back to everything between them and the light;
// a point light looks through a perspective aimed at those surfaces.
#pragma once

#include <span>
#include <vector>

#include "engine/desktop/DrawList.h"
#include "engine/desktop/GlSupport.h"

class Light;
class SceneObject;

namespace engine::desktop {

class MeshBuffers;

// The camera as the shadow's fit needs it.
struct CameraShape {
    Vec3 eye;
    Quat rotation;  // looking along its +z, +y up
    bool orthographic = false;
    float fieldOfView = 60, orthographicSize = 5;  // vertical: degrees, or half the height
    float aspect = 16.f / 9, nearClip = 0.3f, farClip = 1000;
};

// The light's view and projection for a map of `mapSize` texels a side,
// fitted to the objects `seen` by the camera (the part of them it can see)
// and reaching back to every caster in front of them; false when nothing
// seen lies within the camera's view or the light has no direction.
struct ShadowFit {
    Mat4 viewProj;
    float pixelsPerUnit = 0;  // texels one unit across covers at clip w 1
    float bias = 0;           // the map's depth (0 to 1) a lit surface is let off by
    bool perspective = false;  // a point light's, from its place
};
bool fitShadow(const Light& light, const SceneObject& lightObject, const CameraShape& camera,
               std::span<const DrawObject> objects, int mapSize, ShadowFit& out);

class ShadowPass {
public:
    // False when GL refuses the map; `prepare` then finds nothing to render.
    bool init(const char* glslVersion);
    void shutdown();
    // Finds the casting light, fits a map of `mapSize` texels a side to what
    // the camera sees of `list` (its objects marked seen by the camera's
    // view) and builds the casters' draws, their instances added to the
    // list's. False, with nothing to render, when `mapSize` is 0, no active
    // light casts shadows, or nothing seen can take one. The map is remade
    // only when its size changes.
    bool prepare(int mapSize, const CameraShape& camera, DrawList& list);
    // Renders the prepared map, from the buffers that hold the list's
    // instances and joints.
    void render(const MeshBuffers& buffers, const DrawList& list);
    // The light whose map was prepared this frame, or none.
    const SceneObject* light() const { return light_; }
    // The map, and the matrix that takes the world to its texels and depth.
    unsigned map() const { return map_; }
    Mat4 mapMatrix() const;
    // How far below the map's depth a surface must lie to be in its shadow.
    float bias() const { return bias_; }
    const PassStats& stats() const { return stats_; }

private:
    // The depth program at rest and with the deformation.
    struct Depth {
        unsigned id = 0;
        int viewProj = -1;
        DeformUniforms deform;
    };
    Depth depth_[2];
    bool resize(int mapSize);
    unsigned framebuffer_ = 0, map_ = 0;
    int size_ = 0, refused_ = 0;
    Mat4 lightViewProj_;
    float bias_ = 0;
    const SceneObject* light_ = nullptr;
    std::vector<DrawBatch> batches_;
    PassStats stats_;
    bool ready_ = false;
};

}  // namespace engine::desktop
