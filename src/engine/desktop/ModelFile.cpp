// Reading a glTF binary into a model's vertices, indices, morph offsets,
// parts, joints and bounds:
// the CPU side of the model cache, apart from GL so that it can be checked
// (and fed any bytes) without a window.
#include "engine/desktop/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if SURGEON_GLTF
// tinygltf decodes no images: those a model packs are decoded below, by the
// game's own decoder, once the file is known to be sound.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
#endif

namespace engine::desktop {

#if SURGEON_GLTF
namespace {

namespace g = tinygltf;

// One accessor's elements, checked to lie inside their buffer.
struct Elements {
    // Points into the loaded file's buffer, so it is good only while that g::Model lives. Null
    // means elements() did not fill this one, which the morph loops take as an offset the target
    // lacks.
    const unsigned char* data = nullptr;
    // Bytes from one element's start to the next, larger than the element where attributes are
    // interleaved.
    std::size_t stride = 0;
    std::size_t count = 0;
    int components = 0, componentType = 0;
    bool normalized = false;

    // Gives component c of element i as a float; i must be below count, as nothing is checked
    // here. Normalized integers are scaled to 0..1, so a byte of 51 reads as 0.2. Wider values go
    // through memcpy because the file's offsets need not be aligned for them.
    float get(std::size_t i, int c) const {
        const unsigned char* p = data + i * stride;
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + c * 4, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
                const float v = p[c];
                return normalized ? v / 255.f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t u;
                std::memcpy(&u, p + c * 2, 2);
                return normalized ? static_cast<float>(u) / 65535.f : static_cast<float>(u);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u;
                std::memcpy(&u, p + c * 4, 4);
                return static_cast<float>(u);
            }
            default:
                return 0;
        }
    }
    // Reads an index as an integer instead of through get(), since a float holds whole numbers
    // exactly only up to 16777216 and larger indices would land on a neighbouring vertex.
    std::uint32_t index(std::size_t i) const {
        const unsigned char* p = data + i * stride;
        if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
        if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::uint16_t u;
            std::memcpy(&u, p, 2);
            return u;
        }
        std::uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }
};

// Resolves accessor, view and buffer in turn and measures the run against the bytes there, so that
// the readers of Elements can go without checks. `out` is written only on success; on failure
// `why` begins with `what`, the attribute's name for the message.
bool elements(const g::Model& m, int accessor, int components, const char* what, Elements& out, std::string& why) {
    auto fail = [&](const std::string& text) {
        why = std::string(what) + ": " + text;
        return false;
    };
    if (accessor < 0 || accessor >= static_cast<int>(m.accessors.size())) return fail("no such accessor");
    const g::Accessor& a = m.accessors[static_cast<std::size_t>(accessor)];
    if (a.sparse.isSparse) return fail("sparse accessors are not read");
    const int n = g::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int size = g::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    // The component count must match exactly, which is what lets the caller try a colour as RGBA
    // and then as RGB.
    if (n != components || size <= 0) return fail("wrong element type");
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return fail("no buffer view");
    const g::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return fail("no buffer");
    const std::vector<unsigned char>& b = m.buffers[static_cast<std::size_t>(v.buffer)].data;
    const std::size_t element = static_cast<std::size_t>(n) * static_cast<std::size_t>(size);
    // A stride of 0 in the file means tightly packed: three floats then step by 12 bytes.
    const std::size_t stride = v.byteStride ? v.byteStride : element;
    // Besides keeping elements from overlapping, this keeps the stride above zero for the division
    // below.
    if (stride < element) return fail("elements closer than their size");
    // Offsets and counts are the file's own 64-bit numbers: each is measured
    // against the room left, never added up first, so that none can wrap.
    if (v.byteOffset > b.size() || v.byteLength > b.size() - v.byteOffset || a.byteOffset > v.byteLength)
        return fail("runs past the end of its buffer");
    // Cannot wrap: the checks above hold the sum within the buffer's size.
    const std::size_t start = v.byteOffset + a.byteOffset;
    const std::size_t room = v.byteLength - a.byteOffset;
    // The last element needs only its own size, not a full stride. With 100 bytes of room,
    // elements of 12 and a stride of 32, (100 - 12) / 32 is 2, so 3 elements fit: the third ends
    // at 76, while a fourth would end at 108. Testing the element against the room first keeps the
    // subtraction from wrapping; a count of 0 passes.
    if (a.count > 0 && (element > room || a.count - 1 > (room - element) / stride))
        return fail("runs past the end of its buffer");
    out = {b.data() + start, stride, a.count, n, a.componentType, a.normalized};
    return true;
}

// A material's factor as a float: one that is no number counts as none, and
// the glTF range 0 to 1 holds.
float factor(double f) { return std::isfinite(f) ? static_cast<float>(std::clamp(f, 0.0, 1.0)) : 0.f; }

// A vertex colour of the file (linear, 0 to 1) as the vertex holds it: its
// colour channels encoded by the shaders' curve (their square root, near
// sRGB's), so that the eight bits spend their steps where the eye sees
// them, and the shader squares them back; alpha as it is.
std::uint8_t encodedColor(float linear, bool alpha) {
    float c = std::isfinite(linear) ? std::clamp(linear, 0.f, 1.f) : 0.f;
    // A linear 0.25 becomes 0.5 and is stored as 128; squared again it gives about 0.252.
    if (!alpha) c = std::sqrt(c);
    return static_cast<std::uint8_t>(std::lround(c * 255.f));
}

// The bytes of an image stored in the binary chunk, checked to lie inside it.
bool imageBytes(const g::Model& m, const g::Image& image, std::string_view& out) {
    if (image.bufferView < 0 || image.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
    const g::BufferView& v = m.bufferViews[static_cast<std::size_t>(image.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return false;
    const std::vector<unsigned char>& b = m.buffers[static_cast<std::size_t>(v.buffer)].data;
    // The offset is tested first, so the subtraction after it cannot go below zero.
    if (v.byteOffset > b.size() || v.byteLength > b.size() - v.byteOffset) return false;
    out = {reinterpret_cast<const char*>(b.data() + v.byteOffset), v.byteLength};
    return true;
}

// Decodes the images the parts name. One that cannot be used leaves its
// parts on the placeholder and says why in the model's fault (the first
// such only: one line is enough to find the file).
void readImages(const g::Model& m, ModelCache::Data& data, ModelCache::Model& model) {
    // One slot for each image of the file, used or not, so that a part's image number indexes this
    // list directly. Slots of images no part names stay empty.
    data.images.assign(m.images.size(), {});
    std::vector<char> tried(m.images.size(), 0);
    auto fault = [&](const std::string& text) {
        if (model.fault.empty()) model.fault = text;
    };
    for (ModelCache::Part& part : model.parts) {
        // Set by readModel() for a texture that leads to no image; there is nothing to decode,
        // only a fault to note.
        if (part.image == -2) {
            fault("a material's texture names no image");
            continue;
        }
        if (part.image < 0 || tried[static_cast<std::size_t>(part.image)]) continue;
        const auto i = static_cast<std::size_t>(part.image);
        // Marked before the attempt, so an image shared by several parts is tried once even when
        // it fails. The last loop then moves all parts with an empty slot to the placeholder,
        // including those skipped here.
        tried[i] = 1;
        const g::Image& image = m.images[i];
        const std::string named = "image " + std::to_string(i) + (image.name.empty() ? "" : " \"" + image.name + "\"");
        std::string_view bytes;
        std::string why;
        if (!image.uri.empty()) {
            fault(named + ": " + (image.uri.rfind("data:", 0) == 0 ? std::string("written into the text")
                                                                   : "an external file")
                  + ", not packed in the binary; only packed images are read");
        } else if (!imageBytes(m, image, bytes)) {
            fault(named + ": runs past the end of its buffer");
        } else if (!imageKind(bytes)) {
            fault(named + ": of an unknown kind" + (image.mimeType.empty() ? "" : " (said to be " + image.mimeType + ")") +
                  "; only PNG and JPEG are read");
        } else if (!decodeImage(bytes, ModelCache::kMaxImageSide, data.images[i], why)) {
            fault(named + ": " + why);
        }
    }
    // A part whose image is none of them is drawn with the placeholder.
    for (ModelCache::Part& part : model.parts)
        if (part.image == -2 || (part.image >= 0 && data.images[static_cast<std::size_t>(part.image)].rgba.empty()))
            part.image = -2;
}

Mat4 matrixAt(const Elements& e, std::size_t i) {
    Mat4 r;
    // Copied in the file's own order, which in glTF is column by column.
    for (int k = 0; k < 16; ++k) r.m[k] = e.get(i, k);
    return r;
}

// Gathers all triangle primitives of the first mesh into one vertex and one index list, then reads
// the skin, and the images last. On false, `data` and `model` may already hold part of the file,
// so their contents count only when it returns true.
bool readModel(const g::Model& m, ModelCache::Data& data, ModelCache::Model& model, std::string& why) {
    std::vector<MeshVertex>& vertices = data.vertices;
    std::vector<std::uint32_t>& indices = data.indices;
    if (m.meshes.empty()) return why = "no mesh in the file", false;
    const g::Mesh& mesh = m.meshes[0];
    // The first primitive sets the number of targets for the whole mesh. The others must match it,
    // because the morph offsets are laid out with one fixed step per vertex.
    const std::size_t targets = mesh.primitives.empty() ? 0 : mesh.primitives[0].targets.size();
    if (targets > static_cast<std::size_t>(ModelCache::kMaxMorphs))
        return why = std::to_string(targets) + " morph targets, more than the " +
                     std::to_string(ModelCache::kMaxMorphs) + " a model may have",
               false;
    model.morphCount = static_cast<int>(targets);
    if (mesh.extras.Has("targetNames") && mesh.extras.Get("targetNames").IsArray()) {
        // A list shorter than the targets leaves morphNames shorter too, while an entry that is no
        // string keeps its place as an empty name, so the names after it still match their
        // targets.
        const g::Value& names = mesh.extras.Get("targetNames");
        for (int i = 0; i < model.morphCount && i < static_cast<int>(names.ArrayLen()); ++i)
            model.morphNames.push_back(names.Get(i).IsString() ? names.Get(i).Get<std::string>() : std::string());
    }
    // Three targets make 24 floats a vertex. Without targets this is 0, which keeps data.morphs
    // empty and tells the cache to make no morph texture.
    const auto morphFloats = static_cast<std::size_t>(model.morphCount) * ModelCache::kMorphFloats;
    // The skin is read after the vertices, so the highest joint index seen is kept here and
    // checked against the skin's real size at the end.
    int greatestJoint = -1;
    for (const g::Primitive& p : mesh.primitives) {
        // Points, lines, strips and fans are passed over; a mesh of nothing else fails below for
        // want of triangles.
        if (p.mode != TINYGLTF_MODE_TRIANGLES) continue;
        auto attribute = [&](const char* name) {
            auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -1 : it->second;
        };
        Elements pos, normal, uv, color, joints, weights, idx;
        if (attribute("POSITION") < 0) return why = "a primitive without positions", false;
        if (!elements(m, attribute("POSITION"), 3, "positions", pos, why)) return false;
        const bool hasNormal = attribute("NORMAL") >= 0, hasUv = attribute("TEXCOORD_0") >= 0;
        // Joints without weights, or weights without joints, count as no skinning at all.
        const bool hasSkin = attribute("JOINTS_0") >= 0 && attribute("WEIGHTS_0") >= 0;
        if (hasNormal && !elements(m, attribute("NORMAL"), 3, "normals", normal, why)) return false;
        if (hasUv && !elements(m, attribute("TEXCOORD_0"), 2, "texture coordinates", uv, why)) return false;
        // Colours come as RGB or RGBA, in floats or normalized bytes or shorts.
        const bool hasColor = attribute("COLOR_0") >= 0;
        // The width that fits is kept in color.components. An RGB colour thus fills three channels
        // and leaves alpha at the vertex's default of 255.
        if (hasColor && !elements(m, attribute("COLOR_0"), 4, "vertex colours", color, why) &&
            !elements(m, attribute("COLOR_0"), 3, "vertex colours", color, why))
            return false;
        if (hasColor && color.count != pos.count) return why = "attributes of different lengths", false;
        if (hasSkin && (!elements(m, attribute("JOINTS_0"), 4, "joints", joints, why) ||
                        !elements(m, attribute("WEIGHTS_0"), 4, "weights", weights, why)))
            return false;
        if ((hasNormal && normal.count != pos.count) || (hasUv && uv.count != pos.count) ||
            (hasSkin && (joints.count != pos.count || weights.count != pos.count)))
            return why = "attributes of different lengths", false;
        // Each target's offsets: kMorphOffsets a target, its positions' then its normals'.
        constexpr int kMorphOffsets = 2;
        // Slot t * 2 holds target t's positions and the next its normals. A slot the file does not
        // fill keeps a null `data`.
        Elements offsets[ModelCache::kMaxMorphs * kMorphOffsets];
        if (p.targets.size() != targets) return why = "primitives with different morph targets", false;
        for (int t = 0; t < model.morphCount; ++t)
            for (int k = 0; k < kMorphOffsets; ++k) {
                const auto& target = p.targets[static_cast<std::size_t>(t)];
                auto it = target.find(k == 0 ? "POSITION" : "NORMAL");
                if (it == target.end()) continue;
                Elements& e = offsets[t * kMorphOffsets + k];
                if (!elements(m, it->second, 3, k == 0 ? "morph target positions" : "morph target normals", e, why))
                    return false;
                if (e.count != pos.count) return why = "a morph target of another length", false;
            }

        // Indices in the file count from the primitive's own first vertex; adding this makes them
        // count from the model's. After a first primitive of 24 vertices, index 5 of the second
        // becomes 29.
        const std::size_t base = vertices.size();
        vertices.resize(base + pos.count);
        // Earlier primitives' offsets are kept and the new ones start at zero, which is what a
        // target without positions or normals needs.
        data.morphs.resize(vertices.size() * morphFloats, 0.f);
        for (std::size_t i = 0; i < pos.count; ++i) {
            MeshVertex& v = vertices[base + i];
            for (int c = 0; c < 3; ++c) v.position[c] = pos.get(i, c);
            for (int c = 0; c < 3 && hasNormal; ++c) v.normal[c] = normal.get(i, c);
            for (int c = 0; c < 2 && hasUv; ++c) v.uv[c] = uv.get(i, c);
            model.bounds.add({v.position[0], v.position[1], v.position[2]});
            // The same layout morphTexture() uploads. With 2 targets, vertex 10 starts at float
            // 160, and target 1 has its position offset at 168 and its normal offset at 172, which
            // are texels 42 and 43.
            float* morph = data.morphs.data() + (base + i) * morphFloats;
            for (int c = 0; c < color.components && hasColor; ++c)
                v.color[c] = encodedColor(color.get(i, c), c == 3);
            for (int t = 0; t < model.morphCount; ++t) {
                for (int c = 0; c < 3 && offsets[t * kMorphOffsets].data; ++c) {
                    const float d = offsets[t * kMorphOffsets].get(i, c);
                    morph[t * ModelCache::kMorphFloats + c] = d;
                    // The greatest move along this axis in either direction: offsets of -0.3 and
                    // 0.2 give a reach of 0.3. Indexing from x relies on Vec3 holding x, y and z
                    // as three floats in a row.
                    float& reach = (&model.morphReach[static_cast<std::size_t>(t)].x)[c];
                    // Written so that an offset that is no number reaches everywhere.
                    reach = std::abs(d) <= reach ? reach : std::isfinite(d) ? std::abs(d) : 1e30f;
                }
                // A normal's offset that is no number leaves the normal as it is.
                for (int c = 0; c < 3 && offsets[t * kMorphOffsets + 1].data; ++c) {
                    const float d = offsets[t * kMorphOffsets + 1].get(i, c);
                    // The 4 steps over the position offset, whose fourth float stays unused.
                    morph[t * ModelCache::kMorphFloats + 4 + c] = std::isfinite(d) ? d : 0.f;
                }
            }
            for (int c = 0; c < 4 && hasSkin; ++c) {
                const float j = joints.get(i, c);
                // Written so that a joint index that is no number is refused too.
                if (!(j >= 0 && j < ModelCache::kMaxJoints))
                    return why = "a joint index past the skin's joints", false;
                // Only the limit of kMaxJoints is known at this point, which also keeps the index
                // within the vertex's byte.
                greatestJoint = std::max(greatestJoint, static_cast<int>(j));
                v.joints[c] = static_cast<std::uint8_t>(j);
                // Weights are shares of a whole: one outside 0..1, or no number, is none of it or all.
                const float w = weights.get(i, c);
                // A weight of 0.25 is stored as 16384. One that is no number fails the comparison
                // and becomes 0, and one above 1 is held at 65535.
                v.weights[c] = static_cast<std::uint16_t>(std::lround((w > 0 ? std::min(w, 1.f) : 0.f) * 65535.f));
            }
        }
        const std::size_t firstIndex = indices.size();
        if (p.indices >= 0) {
            if (!elements(m, p.indices, 1, "indices", idx, why)) return false;
            for (std::size_t i = 0; i < idx.count; ++i) {
                const std::uint32_t k = idx.index(i);
                // Tested before the base is added, against this primitive's own vertices, so an
                // index can neither leave the list nor reach into another primitive.
                if (k >= pos.count) return why = "an index past the vertices", false;
                indices.push_back(static_cast<std::uint32_t>(base + k));
            }
        } else {
            // A primitive without indices uses its vertices in order, three to a triangle; listing
            // them lets all parts be drawn the same way.
            for (std::size_t i = 0; i < pos.count; ++i) indices.push_back(static_cast<std::uint32_t>(base + i));
        }
        ModelCache::Part part;
        // Counts from the model's own indices; ModelCache::get() shifts it once the shared buffer
        // has given the model its place.
        part.first = static_cast<int>(firstIndex);
        part.count = static_cast<int>(indices.size() - firstIndex);
        // A material number outside the file's list is treated like none, and the part keeps the
        // plain surface.
        if (p.material >= 0 && p.material < static_cast<int>(m.materials.size())) {
            const g::Material& material = m.materials[static_cast<std::size_t>(p.material)];
            const g::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
            // Bounded by both sizes, so a list shorter than expected leaves the remaining channels
            // at their defaults.
            for (std::size_t c = 0; c < 4 && c < pbr.baseColorFactor.size(); ++c)
                part.color[c] = factor(pbr.baseColorFactor[c]);
            for (std::size_t c = 0; c < 3 && c < material.emissiveFactor.size(); ++c)
                part.emissive[c] = factor(material.emissiveFactor[c]);
            part.roughness = factor(pbr.roughnessFactor);
            part.metallic = factor(pbr.metallicFactor);
            part.doubleSided = material.doubleSided;
            // A material names a texture, and the texture names the image. Both steps are checked
            // here, so readImages() can index the images with the number directly.
            const int texture = pbr.baseColorTexture.index;
            if (texture >= 0) {
                if (texture < static_cast<int>(m.textures.size()) &&
                    m.textures[static_cast<std::size_t>(texture)].source >= 0 &&
                    m.textures[static_cast<std::size_t>(texture)].source < static_cast<int>(m.images.size()))
                    part.image = m.textures[static_cast<std::size_t>(texture)].source;
                else
                    part.image = -2;  // names no image: drawn with the placeholder
            }
        }
        // A primitive with no indices in its run makes no part, though its vertices stay in the
        // list.
        if (part.count > 0) model.parts.push_back(part);
        if (!hasNormal) {
            // Smooth normals from the faces, so an unlit-looking blob still shades.
            for (std::size_t t = firstIndex; t + 2 < indices.size(); t += 3) {
                // These pointers hold because the vertex list is not resized in this loop. The
                // loop begins at this primitive's first index, so only its own faces shape its
                // normals.
                MeshVertex* corner[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
                auto at = [](const MeshVertex* v) { return Vec3{v->position[0], v->position[1], v->position[2]}; };
                // The cross product points out of the counter-clockwise side, and its length is
                // twice the triangle's area, so larger faces weigh more in the sum. Corners
                // (0,0,0), (1,0,0) and (0,1,0) add (0,0,1) to each of the three vertices.
                const Vec3 n = cross(at(corner[1]) - at(corner[0]), at(corner[2]) - at(corner[0]));
                for (MeshVertex* v : corner) v->normal[0] += n.x, v->normal[1] += n.y, v->normal[2] += n.z;
            }
        }
    }
    if (indices.empty()) return why = "no triangles in its first mesh", false;
    // Without a node that shows this mesh with a skin there is no joint list to check against; -1
    // lets the test at the end pass, and model.joints stays empty.
    if (greatestJoint >= 0 &&
        std::none_of(m.nodes.begin(), m.nodes.end(), [](const g::Node& n) { return n.mesh == 0 && n.skin >= 0; }))
        greatestJoint = -1;  // joint attributes without a skin: drawn unskinned

    // The skin of the first node that shows this mesh with one.
    for (const g::Node& n : m.nodes) {
        if (n.mesh != 0 || n.skin < 0) continue;
        if (n.skin >= static_cast<int>(m.skins.size())) return why = "no such skin", false;
        const g::Skin& s = m.skins[static_cast<std::size_t>(n.skin)];
        if (s.joints.size() > static_cast<std::size_t>(ModelCache::kMaxJoints))
            return why = "more than " + std::to_string(ModelCache::kMaxJoints) + " joints", false;
        Elements inverse;
        // Without these matrices the glTF rule is identity: the mesh is taken to be in each
        // joint's space already.
        const bool given = s.inverseBindMatrices >= 0;
        if (given && !elements(m, s.inverseBindMatrices, 16, "inverse bind matrices", inverse, why)) return false;
        // More matrices than joints are accepted and the extra ones ignored; fewer would leave a
        // joint without its own.
        if (given && inverse.count < s.joints.size()) return why = "too few inverse bind matrices", false;
        // The order must stay the skin's, since the vertices name their joints by position in this
        // list and the inverse bind matrices follow the same order.
        for (std::size_t j = 0; j < s.joints.size(); ++j) {
            const int node = s.joints[j];
            if (node < 0 || node >= static_cast<int>(m.nodes.size())) return why = "a joint that is no node", false;
            model.joints.push_back(
                {m.nodes[static_cast<std::size_t>(node)].name, given ? matrixAt(inverse, j) : Mat4::identity()});
        }
        // Any further skins on this mesh are not read: a model has one joint list.
        break;
    }
    // A skin of 20 joints allows indices 0 to 19; an index of 20 passed the earlier limit of 64
    // but is refused here.
    if (greatestJoint >= static_cast<int>(model.joints.size()))
        return why = "a joint index past the skin's joints", false;
    // Left until last, so no image is decoded for a file that is refused. A bad image sets
    // model.fault and does not fail the read.
    readImages(m, data, model);
    return true;
}

}  // namespace
#endif

#if SURGEON_GLTF
namespace {

// Gives the loader a callback that accepts every image and does nothing with it, so an image
// cannot make the load fail. It has to be set before loading; readImages() later takes the packed
// bytes from the buffers itself.
void skipImages(tinygltf::TinyGLTF& loader) {
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                             int, void*) { return true; },
                          nullptr);
}

// The common end of read() and readBytes(): a failed load is turned into a one-line reason, and a
// good one goes on to readModel(). Line breaks become spaces and those at the end are cut, so "bad
// header\n" is reported as "bad header".
bool finish(bool loaded, const tinygltf::Model& m, const std::string& error, ModelCache::Data& data,
            ModelCache::Model& model, std::string& why) {
    if (!loaded) {
        // tinygltf's reasons can run over lines; the diagnostic is one.
        why = error.empty() ? "not a glTF binary file" : error;
        for (char& c : why)
            if (c == '\n' || c == '\r') c = ' ';
        while (!why.empty() && why.back() == ' ') why.pop_back();
        return false;
    }
    return readModel(m, data, model, why);
}

}  // namespace
#endif

bool ModelCache::read(const std::string& path, Data& data, Model& model, std::string& why) {
#if SURGEON_GLTF
    tinygltf::TinyGLTF loader;
    skipImages(loader);
    // Must outlive the call to finish(), because the element and image views point into its
    // buffers. What the cache keeps is copied into `data` and `model`, so it can go when this
    // returns.
    tinygltf::Model m;
    std::string error, warning;
    // The loader's warnings are collected but not passed on; only `error` can reach `why`.
    const bool loaded = loader.LoadBinaryFromFile(&m, &error, &warning, path);
    return finish(loaded, m, error, data, model, why);
#else
    why = "this build reads no glTF models (tinygltf was not found)";
    return false;
#endif
}

// Differs from read() in its source alone: both end in finish(), so the same bytes meet the same
// checks.
bool ModelCache::readBytes(std::string_view bytes, const std::string& folder, Data& data, Model& model,
                           std::string& why) {
#if SURGEON_GLTF
    // tinygltf counts a file's bytes in 32 bits.
    if (bytes.size() > std::numeric_limits<unsigned>::max()) return why = "larger than a glTF binary can be", false;
    tinygltf::TinyGLTF loader;
    skipImages(loader);
    tinygltf::Model m;
    std::string error, warning;
    // The size check above makes the cast to unsigned lossless; a longer input would otherwise be
    // cut to its low 32 bits.
    const bool loaded = loader.LoadBinaryFromMemory(&m, &error, &warning,
                                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    static_cast<unsigned>(bytes.size()), folder);
    return finish(loaded, m, error, data, model, why);
#else
    why = "this build reads no glTF models (tinygltf was not found)";
    return false;
#endif
}

}  // namespace engine::desktop
