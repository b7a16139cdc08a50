// What a frame draws, gathered once from the scene: every drawn object's
// placing, colours, deformation and box in the world. For a view (the
// camera's, or the shadow's light) the list then keeps the objects the view
// holds, picks each round mesh's detail by its size on screen, and sorts the
// surfaces so that near comes before far and like follows like (what spans
// much of the view, such as a floor, after the rest; then by bands of
// distance, program, texture, sidedness, mesh and material, nearest first):
// each run of copies of one mesh and material becomes one instanced draw,
// and the objects' data is laid out for it in one array. Apart from GL: the
// passes hand what it builds to the driver.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/MeshBuffers.h"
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
// from mesh space at rest to where its bone object puts it, in mesh space
// (`joints` has room for kMaxJoints). A joint without its bone stays at
// rest; the first such joint's name is returned, else nullptr.
const std::string* deformModel(const SceneObject& o, const ModelCache::Model& model,
                               const SkinnedMeshRenderer* skinned, Vec3 at, Quat q, Vec3 s,
                               float (&weights)[ModelCache::kMaxMorphs], Mat4* joints);

// What the scene's names stand for, as the list asks while it gathers.
class DrawSources {
public:
    virtual const BuiltinMesh* builtin(std::string_view name) const = 0;
    // nullptr when the model cannot be used, `why` then saying so.
    virtual const ModelCache::Model* model(std::string_view name, const std::string*& why) = 0;
    // The texture of a Material's image file (0 for none).
    virtual unsigned texture(const std::string& file, const SceneObject& owner) = 0;

protected:
    ~DrawSources() = default;
};

// A view to cull and sort for.
struct DrawView {
    Mat4 viewProj;
    // The pixels one unit across covers where the clip w is 1 (half the
    // target's height times the projection's y scale); 0 draws every round
    // mesh at its finest.
    float pixelsPerUnit = 0;
    // A perspective's eye: off its axis a perspective stretches what it
    // shows, by up to the square of the distance over the depth.
    bool perspective = false;
    Vec3 eye{};
};

// Which faces of a run of triangles are drawn: both, or only the front,
// which turns clockwise on screen (counter-clockwise for an object whose
// placing mirrors it).
enum class Facing : std::uint8_t { Both, Clockwise, CounterClockwise };

// A morphed or skinned model's look this frame, which its draws set on
// their own.
struct Deformation {
    const ModelCache::Model* model = nullptr;
    float weights[ModelCache::kMaxMorphs] = {};
    int firstJoint = -1;  // into joints(); -1 without a skin
};

struct DrawObject {
    const SceneObject* object = nullptr;
    InstanceData instance;
    Bounds bounds;  // in the world
    // What it draws: a built-in mesh, or a model.
    const BuiltinMesh* builtin = nullptr;
    const ModelCache::Model* model = nullptr;
    unsigned texture = 0;  // its Material's, which stands in for a model's own
    bool casts = true;     // into the shadow map
    bool mirrored = false;  // its placing turns it inside out
    bool seen = false;     // held by the last view built with `markSeen`
    int deformation = -1;  // into deformations(), -1 at rest
};

// One draw: `instances` copies of a run of triangles, their data from
// `firstInstance` on in instances().
struct DrawBatch {
    IndexRange range;
    int firstInstance = 0, instances = 0;
    // The surface's own look (a model part's; the plain one for a built-in
    // mesh), which the object's colours multiply (base) or add to (emissive).
    const ModelCache::Surface* surface = nullptr;
    unsigned texture = 0;  // the object's Material's, else the part's own; 0 for none
    Facing facing = Facing::Clockwise;
    int deformation = -1;  // a deformed model's, drawn alone; -1 for none
};

// What one pass drew: objects it looked at, those outside its view, the
// draws and their triangles.
struct PassStats {
    int objects = 0, culled = 0, draws = 0;
    long long triangles = 0;
};

// What a frame drew: the camera's view and the shadow map's.
struct RenderStats {
    PassStats view, shadow;
};

class DrawList {
public:
    DrawList();
    // Gathers this frame's objects: every active mesh and model renderer's (a
    // mesh that cannot be used as a magenta box, said once for its object),
    // and the parts of the IK hands `hands` (`left[i]` for each), which stand
    // in for the hand objects' own meshes and cast no shadow. Forgets the
    // instances of the last frame's views.
    void gather(DrawSources& sources, std::span<const SceneObject* const> hands, std::span<const bool> left);
    // The draws of `view` into `batches`, their instances appended to
    // instances(); `castersOnly` keeps to what casts a shadow, and
    // `markSeen` records in each object whether the view holds it.
    void build(const DrawView& view, bool castersOnly, bool markSeen, std::vector<DrawBatch>& batches,
               PassStats& stats);

    std::span<const DrawObject> objects() const { return objects_; }
    std::span<const InstanceData> instances() const { return instances_; }
    std::span<const Deformation> deformations() const { return deformations_; }
    // The joint matrices of every skinned object, each object's kMaxJoints
    // from its firstJoint.
    std::span<const Mat4> joints() const { return joints_; }

private:
    struct Item {
        std::uint64_t key;
        int object;
        IndexRange range;
        const ModelCache::Surface* surface;
        unsigned texture;
        Facing facing;
    };
    void add(DrawObject o, const Mat4& placed);
    std::vector<DrawObject> objects_;
    std::vector<InstanceData> instances_;
    std::vector<Deformation> deformations_;
    std::vector<Mat4> joints_;
    std::vector<Item> items_;
    std::vector<const SceneObject*> warned_;       // objects whose missing mesh was said
    std::vector<const SceneObject*> warnedBones_;  // objects whose missing bone was said
    std::vector<const SceneObject*> warnedFaults_;  // objects whose model's fault was said
    bool warnedGlove_[2] = {false, false};  // the right and the left glove model's fault was said
};

// The six planes of a view's frustum, each (a, b, c, d) with a point inside
// where a x + b y + c z + d >= 0.
struct Frustum {
    float planes[6][4] = {};
    explicit Frustum(const Mat4& viewProj);
    // False when the box lies wholly outside one of the planes.
    bool holds(const Bounds& b) const;
};

}  // namespace engine::desktop
