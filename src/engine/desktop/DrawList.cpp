/*
 * Turns the engine's objects into per-instance data and then into sorted, instanced draws. gather
 * runs first in a frame: it resolves mesh names, poses, colours and deformations into one list of
 * objects with world boxes. build then runs once for each view over that list: it culls, gives
 * every surface a sort key, sorts, and merges equal neighbours into batches. Only gather clears
 * the instance array and build appends to it, so the batches of several views index the same array
 * and stay valid until the next gather.
 */
#include "engine/desktop/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/desktop/Hands.h"
#include "platform/Blend.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace engine::desktop {
namespace {

// The one surface that all built-in meshes point at: build compares surfaces by address, so copies
// of a built-in mesh can merge only because they share it.
const ModelCache::Surface kPlain{};

// The first object of that name in `o`'s subtree, depth first.
SceneObject* descendant(const SceneObject& o, std::string_view name) {
    // An object queued for destruction is not returned, but its children are still searched.
    for (SceneObject* c : o.children()) {
        if (c->name() == name && !c->destroyQueued()) return c;
        if (SceneObject* d = descendant(*c, name)) return d;
    }
    return nullptr;
}

// Stores the top three rows of the matrix, row by row, so the translation lands in elements 3, 7
// and 11. The fourth row is left out.
void setModelRows(InstanceData& d, const Mat4& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) d.model[r * 4 + c] = m.at(r, c);
}

// Spreads nine tightly packed column values over columns four floats apart: row 2 of column 1
// moves from n[5] to normal[6]. The fourth float of each column is not written.
void setNormalColumns(InstanceData& d, const float (&n)[9]) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) d.normal[c * 4 + r] = n[c * 3 + r];
}

void setColors(InstanceData& d, Color base, Color emissive) {
    d.color[0] = base.r, d.color[1] = base.g, d.color[2] = base.b, d.color[3] = base.a;
    d.emissive[0] = emissive.r, d.emissive[1] = emissive.g, d.emissive[2] = emissive.b, d.emissive[3] = 0;
}

// The determinant of the upper left 3x3 part, which is negative when the placing mirrors: a scale
// of (-1, 1, 1) gives -1, while two negative axes cancel out and give +1.
float determinant3(const Mat4& m) {
    auto a = [&](int r, int c) { return m.at(r, c); };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// The box a model can reach this frame: its rest box grown by what its
// weighted targets move, then for a skin carried by every joint as well as
// left in place (each vertex is a weighted mean of those, so within the
// union).
Bounds deformedBounds(const ModelCache::Model& m, const Deformation* d, const Mat4& placed,
                      std::span<const Mat4> joints) {
    Bounds local = m.bounds;
    if (d) {
        Vec3 grow{};
        // The absolute value makes a negative weight widen the box too. A reach of 0.2 at weight
        // -0.5 grows the box by 0.1 on both sides.
        for (int t = 0; t < m.morphCount; ++t) grow = grow + m.morphReach[static_cast<std::size_t>(t)] * std::abs(d->weights[t]);
        local.min = local.min - grow;
        local.max = local.max + grow;
    }
    Bounds world = transformed(local, placed);
    // Joint matrices work in mesh space, so the placing is applied after them. They are read from
    // this model's own block, which starts at firstJoint.
    if (d && d->firstJoint >= 0)
        for (std::size_t j = 0; j < m.joints.size(); ++j)
            world.merge(transformed(local, placed * joints[static_cast<std::size_t>(d->firstJoint) + j]));
    return world;
}

}  // namespace

// `skinned` is set even when the MeshRenderer's name is the one returned, so an object with both
// draws that mesh with the skinned renderer's weights. The returned pointer refers to the
// component's own string and lasts no longer than that.
const std::string* drawnMesh(const SceneObject& o, const SkinnedMeshRenderer*& skinned) {
    skinned = nullptr;
    if (!o.activeInHierarchy() || o.destroyQueued()) return nullptr;
    Ref<SkinnedMeshRenderer> sk = o.getComponent<SkinnedMeshRenderer>();
    if (sk && sk->isActiveAndEnabled()) skinned = sk.get();
    Ref<MeshRenderer> mr = o.getComponent<MeshRenderer>();
    if (mr && mr->isActiveAndEnabled()) return &mr->mesh;
    // A skinned renderer without a mesh name has nothing to draw.
    return skinned && !skinned->mesh.empty() ? &skinned->mesh : nullptr;
}

const std::string* deformModel(const SceneObject& o, const ModelCache::Model& model,
                               const SkinnedMeshRenderer* skinned, Vec3 at, Quat q, Vec3 s,
                               float (&weights)[ModelCache::kMaxMorphs], Mat4* joints) {
    // A target the file names takes the weight of the shape of that name;
    // unnamed targets go by index. 100 is the whole offset.
    std::fill(std::begin(weights), std::end(weights), 0.f);
    // Without a skinned renderer the loop does not run and all weights stay 0. A shape that is not
    // found, or lies past the end of the renderer's weights, also leaves its target at 0; a weight
    // of 50 becomes 0.5.
    for (int t = 0; skinned && t < model.morphCount; ++t) {
        const auto ti = static_cast<std::size_t>(t);
        const int shape = ti < model.morphNames.size() && !model.morphNames[ti].empty()
                              ? skinned->blendShapeIndex(model.morphNames[ti])
                              : t;
        if (shape >= 0 && static_cast<std::size_t>(shape) < skinned->weights.size())
            weights[t] = skinned->weights[static_cast<std::size_t>(shape)] / 100.f;
    }
    // Joints follow the objects of their names below the model's object.
    const std::string* missing = nullptr;
    // Returning here is what lets gather pass a null `joints` for a model without a skin.
    if (model.joints.empty()) return missing;
    // (at, q, s) must be the placing the model is drawn with, since that placing is applied again
    // after the joints; any difference would shift the skin away from its bones.
    const Mat4 toMesh = inversePose(at, q, s);
    for (std::size_t j = 0; j < model.joints.size() && j < static_cast<std::size_t>(ModelCache::kMaxJoints); ++j) {
        const ModelCache::Joint& joint = model.joints[j];
        const SceneObject* bone = descendant(o, joint.name);
        if (!bone) {
            if (!missing) missing = &joint.name;
            joints[j] = Mat4::identity();
            continue;
        }
        // Read from right to left: from the mesh at rest into the joint's space, out to the world
        // where the bone now stands, and back into mesh space. A bone still in its bind pose gives
        // the identity.
        joints[j] = toMesh * pose(bone->position(), bone->rotation(), bone->lossyScale()) * joint.inverseBind;
    }
    return missing;
}

// The centre of a MeshSize goes through the object's own transform, without the extra size, while
// the size changes only the scale.
Mat4 drawnPose(const SceneObject& o, Vec3* scaleOut) {
    Vec3 s = o.lossyScale(), at = o.position();
    if (Ref<MeshSize> ms = o.getComponent<MeshSize>()) {
        s = scale(s, ms->size);
        at = o.transformPoint(ms->center);
    }
    if (scaleOut) *scaleOut = s;
    return pose(at, o.rotation(), s);
}

// A point is inside the view while -w <= x, y, z <= w in clip space, and each plane is one of
// these six tests. Plane 3, for example, has row 1 and sign -1, which is w - y >= 0. The planes
// are not normalised, which is enough for holds, as it looks only at the sign.
Frustum::Frustum(const Mat4& m) {
    // Each plane is the last row of the matrix plus or minus one of the others.
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const float sign = i % 2 ? -1.f : 1.f;
        for (int c = 0; c < 4; ++c) planes[i][c] = m.at(3, c) + sign * m.at(row, c);
    }
}

// An empty box is never held, so an object with one is never drawn. The test errs towards keeping:
// a box outside the frustum near a corner can still pass all six planes. For the plane x + 1 >= 0
// and a centre at x = -1.5, a half size of 0.6 is held (0.1) and one of 0.4 is not (-0.1).
bool Frustum::holds(const Bounds& b) const {
    if (b.empty()) return false;
    const Vec3 c = b.centre(), e = b.extent();
    for (const auto& p : planes) {
        // The box's corner furthest along the plane's normal.
        const float reach = std::abs(p[0]) * e.x + std::abs(p[1]) * e.y + std::abs(p[2]) * e.z;
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] + reach < 0) return false;
    }
    return true;
}

// Clearing a vector keeps its capacity, so frames within these sizes do not allocate; larger
// scenes still work and grow the arrays.
DrawList::DrawList() {
    objects_.reserve(1024);
    instances_.reserve(2048);
    deformations_.reserve(64);
    joints_.reserve(64 * ModelCache::kMaxJoints);
    items_.reserve(2048);
    warned_.reserve(64);
    warnedBones_.reserve(64);
    warnedFaults_.reserve(64);
}

// Every object enters the list here, so that `mirrored` is set from the final placing; build picks
// the winding by it.
void DrawList::add(DrawObject o, const Mat4& placed) {
    o.mirrored = determinant3(placed) < 0;
    objects_.push_back(o);
}

void DrawList::gather(DrawSources& sources, std::span<const SceneObject* const> hands, std::span<const bool> left) {
    // From here on, spans and batches taken from the last frame no longer describe valid data.
    objects_.clear();
    instances_.clear();
    deformations_.clear();
    joints_.clear();
    const BuiltinMesh* box = sources.builtin("Cube");
    for (SceneObject* o : Engine::current().objects()) {
        const SkinnedMeshRenderer* skinned = nullptr;
        const std::string* name = drawnMesh(*o, skinned);
        if (!name) continue;
        if (std::find(hands.begin(), hands.end(), o) != hands.end()) continue;  // the hands' model stands in for it
        DrawObject d;
        d.object = o;
        d.builtin = sources.builtin(*name);
        const std::string* why = nullptr;
        // A built-in mesh wins over a model file of the same name. `why` is filled in only when
        // the model cannot be used, and is read below only in that case.
        if (!d.builtin) d.model = sources.model(*name, why);
        Color base{0.8f, 0.8f, 0.8f, 1}, emissive{0, 0, 0, 1};
        Ref<Material> mat = o->getComponent<Material>();
        if (mat) base = mat->baseColor, emissive = mat->emissive;
        if (mat && !mat->texture.empty()) d.texture = sources.texture(mat->texture, *o);
        // A model with a fault is still drawn, unlike one that could not be read. The search by
        // object keeps the message to one for each object instead of one a frame.
        if (d.model && !d.model->fault.empty() &&
            std::find(warnedFaults_.begin(), warnedFaults_.end(), o) == warnedFaults_.end()) {
            warnedFaults_.push_back(o);
            Log::error("mesh \"" + *name + "\" of " + o->path() + ": " + d.model->fault + "; drawn with a check");
        }
        if (!d.builtin && !d.model) {
            // A visible stand-in, so the scene goes on and the fault shows.
            if (std::find(warned_.begin(), warned_.end(), o) == warned_.end()) {
                warned_.push_back(o);
                Log::error("mesh \"" + *name + "\" of " + o->path() + ": " + *why + "; drawn as a magenta box");
            }
            d.builtin = box;
            base = {1, 0, 1, 1};
            emissive = {0.4f, 0, 0.4f, 1};
            // The texture is dropped as well, since it would be multiplied into the magenta and
            // could hide it.
            d.texture = 0;
            if (!box) continue;
        }
        Vec3 s;
        const Mat4 placed = drawnPose(*o, &s);
        const Quat q = o->rotation();
        setModelRows(d.instance, placed);
        // The normal matrix of rotation-then-scale: rotation times inverse scale.
        const Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
        // Each axis is a column of the normal matrix. A scale of (2, 1, 1) halves the x column,
        // which keeps normals upright on the stretched surface; an axis of scale 0 gets 0 in place
        // of an infinite value.
        const Vec3 axes[3] = {q * Vec3{inv.x, 0, 0}, q * Vec3{0, inv.y, 0}, q * Vec3{0, 0, inv.z}};
        for (int c = 0; c < 3; ++c) {
            d.instance.normal[c * 4 + 0] = axes[c].x;
            d.instance.normal[c * 4 + 1] = axes[c].y;
            d.instance.normal[c * 4 + 2] = axes[c].z;
        }
        setColors(d.instance, base, emissive);
        if (d.model) {
            Deformation def;
            def.model = d.model;
            const bool skin = !d.model->joints.empty();
            const std::size_t firstJoint = joints_.size();
            // Every skinned object takes a whole block of kMaxJoints, however few joints it has,
            // so unused entries are filled with the identity. The resize may move the array, so
            // the pointer into it is taken only afterwards.
            if (skin) joints_.resize(firstJoint + ModelCache::kMaxJoints, Mat4::identity());
            // Taken from the finished placing so that the offset of a MeshSize is included.
            const Vec3 at{placed.at(0, 3), placed.at(1, 3), placed.at(2, 3)};
            const std::string* missing =
                deformModel(*o, *d.model, skinned, at, q, s, def.weights, skin ? &joints_[firstJoint] : nullptr);
            if (missing && std::find(warnedBones_.begin(), warnedBones_.end(), o) == warnedBones_.end()) {
                warnedBones_.push_back(o);
                Log::error("bone \"" + *missing + "\" of " + o->path() + ": no such object below it; drawn at rest");
            }
            // A model with no skin and all weights 0 keeps deformation -1, so its copies can share
            // one instanced draw. A skinned model always gets an entry, even when it stands at
            // rest.
            const bool morphed = std::any_of(std::begin(def.weights), std::end(def.weights), [](float w) { return w != 0; });
            if (skin) def.firstJoint = static_cast<int>(firstJoint);
            if (skin || morphed) {
                d.deformation = static_cast<int>(deformations_.size());
                deformations_.push_back(def);
            }
            // back() is this object's entry, pushed just above.
            d.bounds = deformedBounds(*d.model, d.deformation >= 0 ? &deformations_.back() : nullptr, placed, joints_);
        } else {
            d.bounds = transformed(d.builtin->bounds, placed);
        }
        add(d, placed);
    }
    for (std::size_t i = 0; i < hands.size() && i < left.size(); ++i) {
        const SceneObject& h = *hands[i];
        Ref<Material> mat = h.getComponent<Material>();
        // The glove model, in the hand's own space as the hand is posed: its
        // own colours, tinted by the hand's material when it has one.
        const char* glove = left[i] ? "glove_left" : "glove_right";
        const std::string* why = nullptr;
        const ModelCache::Model* model = sources.model(glove, why);
        const Mat4 hand = pose(h.position(), h.rotation(), h.lossyScale());
        // Here a model with a fault is refused, as the plain shapes below can take its place.
        if (model && model->fault.empty()) {
            DrawObject d;
            d.object = &h;
            d.model = model;
            d.casts = false;
            setModelRows(d.instance, hand);
            float n[9];
            normalMatrix(hand, n);
            setNormalColumns(d.instance, n);
            setColors(d.instance, mat ? mat->baseColor : Color{1, 1, 1, 1}, mat ? mat->emissive : Color{0, 0, 0, 1});
            // Without a deformation only the rest box is placed and the joints are not read: the
            // glove is drawn undeformed.
            d.bounds = deformedBounds(*model, nullptr, hand, joints_);
            add(d, hand);
            continue;
        }
        if (!warnedGlove_[left[i] ? 1 : 0]) {
            warnedGlove_[left[i] ? 1 : 0] = true;
            Log::error(std::string("hand model \"") + glove + "\": " + (model ? model->fault : why ? *why : "not read") +
                       "; the hands are drawn as plain shapes");
        }
        Color base{0.88f, 0.92f, 0.95f, 1}, emissive{0, 0, 0, 1};  // a surgical glove
        if (mat) base = mat->baseColor, emissive = mat->emissive;
        // Each part becomes an object of its own, with its own box and instance, and all of them
        // point to the same hand.
        for (const HandPart& p : handModel(hand, left[i])) {
            DrawObject d;
            d.object = &h;
            d.builtin = sources.builtin(p.mesh);
            if (!d.builtin) continue;
            d.casts = false;
            setModelRows(d.instance, p.model);
            float n[9];
            normalMatrix(p.model, n);
            setNormalColumns(d.instance, n);
            setColors(d.instance, base, emissive);
            d.bounds = transformed(d.builtin->bounds, p.model);
            add(d, p.model);
        }
    }
}

void DrawList::build(const DrawView& view, bool castersOnly, bool markSeen, std::vector<DrawBatch>& batches,
                     PassStats& stats) {
    // The instances are left alone here: those of views built earlier in the frame are still in
    // use.
    batches.clear();
    stats = {};
    items_.clear();
    const Frustum frustum(view.viewProj);
    const Mat4& vp = view.viewProj;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        DrawObject& o = objects_[i];
        if (castersOnly && !o.casts) continue;
        ++stats.objects;
        const bool holds = frustum.holds(o.bounds);
        // Written only on request, so a shadow pass without `markSeen` leaves the camera's answer
        // in place.
        if (markSeen) o.seen = holds;
        if (!holds) {
            ++stats.culled;
            continue;
        }
        const Vec3 c = o.bounds.centre();
        // Clip w of the box's centre: the depth in front of the eye for a perspective, and 1
        // everywhere for an orthographic view.
        const float w = vp.at(3, 0) * c.x + vp.at(3, 1) * c.y + vp.at(3, 2) * c.z + vp.at(3, 3);
        const float z = vp.at(2, 0) * c.x + vp.at(2, 1) * c.y + vp.at(2, 2) * c.z + vp.at(2, 3);
        // Nearest first, so that the driver's depth test spares what lies behind.
        const float depth = std::isfinite(z + w) ? std::clamp((z + w) * 256.f, 0.f, 1048575.f) : 1048575.f;
        // The depth above counts steps of 1/256 from the near plane and fits 20 bits, so it
        // saturates at about 4096 units. A value that is not finite sorts as the farthest.
        const bool deformed = o.deformation >= 0;
        // What spans much of the view from where it stands (a floor, a wall)
        // goes after the rest, which mostly stands in front of it.
        const Vec3 e = o.bounds.extent();
        // The extent is half the box's size: a floor reaching 10 units each way, seen at depth 8,
        // counts as background because 10 > 4. A centre behind the eye has a tiny limit and nearly
        // always counts.
        const bool background = std::max({e.x, e.y, e.z}) > 0.5f * std::max(w, 1e-3f);
        auto push = [&](IndexRange range, const ModelCache::Surface* surface, unsigned texture, bool doubleSided) {
            const Facing f = doubleSided ? Facing::Both : o.mirrored ? Facing::CounterClockwise : Facing::Clockwise;
            // Bands of distance first, each twice as deep as the last, so
            // that near things come before far ones and the depth test spares
            // what they hide; within a band the program (at rest or deformed,
            // with a texture or not), then what else a draw sets, nearest
            // first within a draw.
            const int band = std::clamp(static_cast<int>(std::log2(std::max(w, 1.f) * 0.5f)), 0, 7);
            // From the top: deformed 1 bit, background 1, band 3, texture 8, facing 2, first index
            // 29, depth 20, together 64. Band 0 ends at depth 4, band 1 at 8, and band 7 starts at
            // 256. Textures 3 and 259 share their low 8 bits and so sort as one, which can only
            // split runs, since the merge below compares the full values.
            const std::uint64_t key = (deformed ? 1ull << 63 : 0) | (background ? 1ull << 62 : 0) |
                                      static_cast<std::uint64_t>(band) << 59 |
                                      static_cast<std::uint64_t>(texture & 0xff) << 51 |
                                      static_cast<std::uint64_t>(f) << 49 |
                                      static_cast<std::uint64_t>(range.first & 0x1fffffff) << 20 |
                                      static_cast<std::uint64_t>(depth);
            items_.push_back({key, static_cast<int>(i), range, surface, texture, f});
        };
        if (o.model) {
            // A Material's texture stands in for the model's own, as its colour tints the model's.
            for (const ModelCache::Part& p : o.model->parts)
                push({p.first, p.count}, &p, o.texture ? o.texture : p.texture, p.doubleSided);
        } else {
            int level = 0;
            // The argument is about the mesh's radius in pixels: a half size of 0.5 with 900
            // pixels per unit at depth 9 gives 50. A centre at or behind the eye has no usable
            // size and keeps level 0.
            if (view.pixelsPerUnit > 0 && w > 1e-3f) {
                const float stretch = view.perspective ? length(c - view.eye) / w : 1.f;
                level = o.builtin->levelFor(std::max({e.x, e.y, e.z}) * view.pixelsPerUnit * stretch / w);
            }
            push(o.builtin->detail[static_cast<std::size_t>(level)], &kPlain, o.texture, o.builtin->doubleSided);
        }
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    for (const Item& it : items_) {
        const DrawObject& o = objects_[static_cast<std::size_t>(it.object)];
        // An index into the whole array, counting the instances of earlier views, so firstInstance
        // needs no offset for each view.
        const int at = static_cast<int>(instances_.size());
        instances_.push_back(o.instance);
        stats.triangles += it.range.count / 3;
        if (!batches.empty()) {
            DrawBatch& b = batches.back();
            // Only neighbours in sorted order can merge, so a different surface between two copies
            // starts a new draw. Deformed objects never merge, because weights and joints are set
            // for a whole draw and not for an instance.
            if (o.deformation < 0 && b.deformation < 0 && b.range.first == it.range.first &&
                b.range.count == it.range.count && b.surface == it.surface && b.texture == it.texture &&
                b.facing == it.facing && b.firstInstance + b.instances == at) {
                ++b.instances;
                continue;
            }
        }
        batches.push_back({it.range, at, 1, it.surface, it.texture, it.facing, o.deformation});
    }
    stats.draws = static_cast<int>(batches.size());
}

}  // namespace engine::desktop
