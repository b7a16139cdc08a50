// Models, textures and sprites: reading glTF binaries (their faults named,
// never a crash), the shipped models answering the scenes' blend shapes, and
// in a real window (under Xvfb) morph weights, bones, material textures and
// image fills changing what is drawn, a bad file showing as a placeholder.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Model.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TestSupport.h"
#include "engine/desktop/Glb.h"
#include "engine/desktop/Picture.h"
#include "engine/desktop/WindowTest.h"
#include "engine/desktop/Texture.h"
#include "platform/Blend.h"
#include "scenes/SettingsPanel.h"


namespace {

using engine::desktop::ModelCache;

// ---- Reading ------------------------------------------------------------

using desktop_test::bytesOf;
using desktop_test::glb;
using desktop_test::pack;

// One triangle (0,0,0) (1,0,0) (0,1,0) with a morph target "Up" lifting every
// corner by 1 in z; `indices`, `count` and `mode` are there to be spoiled,
// `meshes` and `materials` to be replaced.
std::string triangle(std::initializer_list<std::uint32_t> indices = {0, 1, 2}, int count = 3, int mode = 4,
                     const char* meshes = nullptr, const char* materials = nullptr) {
    const std::string bin = pack<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}) + pack<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}) +
                            pack<std::uint32_t>(indices);
    const std::string json =
        std::string(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)") + std::to_string(bin.size()) + R"(}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},
                {"buffer":0,"byteOffset":72,"byteLength":12}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":)" +
        std::to_string(count) + R"(,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
              {"bufferView":1,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,1],"max":[0,0,1]},
              {"bufferView":2,"componentType":5125,"count":3,"type":"SCALAR"}],
 "materials":)" +
        std::string(materials ? materials : R"([{"pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,1]}}])") +
        R"(,
 "meshes":)" +
        (meshes ? std::string(meshes)
                : R"([{"primitives":[{"attributes":{"POSITION":0},"indices":2,"material":0,"mode":)" +
                      std::to_string(mode) + R"(,"targets":[{"POSITION":1}]}],"extras":{"targetNames":["Up"]}}])") +
        "}";
    return glb(json, bin);
}

// The same triangle held by a skin of `joints` joints named J0, J1, ..., every
// corner wholly on joint `used`.
std::string skinnedTriangle(int joints, int used) {
    const auto u = static_cast<std::uint8_t>(used);
    std::string bin = pack<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}) + pack<std::uint32_t>({0, 1, 2}) +
                      pack<std::uint8_t>({u, 0, 0, 0, u, 0, 0, 0, u, 0, 0, 0}) +
                      pack<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    std::string nodes = R"({"mesh":0,"skin":0})", list;
    for (int j = 0; j < joints; ++j) {
        nodes += R"(,{"name":"J)" + std::to_string(j) + "\"}";
        list += (j ? "," : "") + std::to_string(j + 1);
    }
    const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
                             R"(}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12},
                {"buffer":0,"byteOffset":48,"byteLength":12},{"buffer":0,"byteOffset":60,"byteLength":48}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
              {"bufferView":1,"componentType":5125,"count":3,"type":"SCALAR"},
              {"bufferView":2,"componentType":5121,"count":3,"type":"VEC4"},
              {"bufferView":3,"componentType":5126,"count":3,"type":"VEC4"}],
 "meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":2,"WEIGHTS_0":3},"indices":1}]}],
 "nodes":[)" + nodes + R"(],"skins":[{"joints":[)" +
                             list + "]}]}";
    return glb(json, bin);
}

// The bytes of a 2x2 picture (red, green over blue, white) as PNG or JPEG.
std::string fourColourPicture(bool jpeg) {
    const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::string out;
    auto collect = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<char*>(data), static_cast<std::size_t>(size)); };
    if (jpeg)
        stbi_write_jpg_to_func(collect, &out, 2, 2, 4, px, 95);
    else
        stbi_write_png_to_func(collect, &out, 2, 2, 4, px, 8);
    return out;
}

// What a quad carries beyond its corners, each to be chosen or spoiled.
struct QuadFile {
    int targets = 1;               // each lifting every corner by 1 in z and turning its normal
    int colorType = 5123;          // COLOR_0's component type, 0 for none
    std::string colorKind = "VEC4";
    std::string image = fourColourPicture(false);  // packed in the binary chunk
    std::string imageJson;         // the image's own JSON, in place of the packed one
    bool textured = true;
    std::string material;          // the material's JSON, in place of the one of every factor
};

// A quad two units wide at z 0 facing -z (towards a camera at z -3), its
// corners' texture coordinates the picture's corners, with vertex colours,
// morph targets and a material of every factor.
std::string quad(const QuadFile& q) {
    std::string bin = pack<float>({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});  // positions
    bin += pack<float>({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1});            // normals
    bin += pack<float>({0, 1, 1, 1, 1, 0, 0, 0});                            // uv: the picture's top left at (-1, 1)
    bin += pack<std::uint32_t>({0, 2, 1, 0, 3, 2});
    std::string views = R"({"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},
        {"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,"byteOffset":128,"byteLength":24})";
    std::string accessors = R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
        {"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},
        {"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},
        {"bufferView":3,"componentType":5125,"count":6,"type":"SCALAR"})";
    int view = 4;
    auto add = [&](const std::string& bytes, const std::string& accessor) {
        while (bin.size() % 4) bin += '\0';
        views += R"(,{"buffer":0,"byteOffset":)" + std::to_string(bin.size()) + R"(,"byteLength":)" +
                 std::to_string(bytes.size()) + "}";
        bin += bytes;
        if (!accessor.empty()) accessors += R"(,{"bufferView":)" + std::to_string(view) + "," + accessor + "}";
        return view++;
    };
    std::string attributes = R"("POSITION":0,"NORMAL":1,"TEXCOORD_0":2)";
    int accessor = 4;
    if (q.colorType) {
        // Half the linear light in red, all of it in green, none in blue; alpha whole.
        const int n = q.colorKind == "VEC3" ? 3 : 4;
        std::string bytes;
        for (int v = 0; v < 4; ++v)
            for (int c = 0; c < n; ++c) {
                const float value = c == 0 ? 0.5f : c == 2 ? 0.f : 1.f;
                if (q.colorType == 5126) bytes += pack<float>({value});
                if (q.colorType == 5121) bytes += pack<std::uint8_t>({static_cast<std::uint8_t>(value * 255 + 0.5f)});
                if (q.colorType == 5123) bytes += pack<std::uint16_t>({static_cast<std::uint16_t>(value * 65535 + 0.5f)});
            }
        add(bytes, R"("componentType":)" + std::to_string(q.colorType) + R"(,"normalized":true,"count":4,"type":")" +
                       q.colorKind + "\"");
        attributes += R"(,"COLOR_0":)" + std::to_string(accessor++);
    }
    std::string targets, names;
    for (int t = 0; t < q.targets; ++t) {
        add(pack<float>({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}), R"("componentType":5126,"count":4,"type":"VEC3","min":[0,0,1],"max":[0,0,1])");
        add(pack<float>({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}), R"("componentType":5126,"count":4,"type":"VEC3")");
        targets += std::string(t ? "," : "") + R"({"POSITION":)" + std::to_string(accessor) + R"(,"NORMAL":)" +
                   std::to_string(accessor + 1) + "}";
        names += std::string(t ? "," : "") + "\"T" + std::to_string(t) + "\"";
        accessor += 2;
    }
    std::string images;
    if (!q.imageJson.empty()) {
        images = q.imageJson;
    } else {
        images = R"({"mimeType":"image/png","bufferView":)" + std::to_string(add(q.image, "")) + "}";
    }
    while (bin.size() % 4) bin += '\0';
    const std::string texture = q.textured ? R"(,"baseColorTexture":{"index":0})" : "";
    const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
                             R"(}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors + R"(],
 "images":[)" + images + R"(],"textures":[{"source":0}],
 "materials":[)" + (q.material.empty() ? R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"roughnessFactor":0.25,"metallicFactor":0.75)" +
                             texture + R"(},"emissiveFactor":[0.5,0.25,0],"doubleSided":true})" : q.material) + R"(],
 "meshes":[{"primitives":[{"attributes":{)" + attributes + R"(},"indices":3,"material":0,"targets":[)" + targets +
                             R"(]}],"extras":{"targetNames":[)" + names + R"(]}}],"nodes":[{"mesh":0}],"scene":0,"scenes":[{"nodes":[0]}]})";
    return glb(json, bin);
}

class ModelRead : public ScratchDir {
protected:
    void SetUp() override {
#if !SURGEON_GLTF
        GTEST_SKIP() << "this build reads no glTF models";
#endif
    }
    struct Result {
        bool ok = false;
        ModelCache::Data data;
        ModelCache::Model model;
        std::string why;
    };
    Result readFile(const std::string& path) {
        Result r;
        r.ok = ModelCache::read(path, r.data, r.model, r.why);
        return r;
    }
    Result readBytes(const std::string& bytes) { return readFile(write("model.glb", bytes)); }
};

TEST_F(ModelRead, ATriangleWithAMorphTargetKeepsItsCornersOffsetsNamesAndColour) {
    Result r = readBytes(triangle());
    ASSERT_TRUE(r.ok) << r.why;
    ASSERT_EQ(r.data.vertices.size(), 3u);
    EXPECT_EQ(r.data.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(r.model.morphCount, 1);
    EXPECT_EQ(r.model.morphNames, std::vector<std::string>{"Up"});
    // The second corner's place, and the target's offset as the morph texture holds it.
    const engine::desktop::MeshVertex& second = r.data.vertices[1];
    EXPECT_EQ(second.position[0], 1.f);
    EXPECT_EQ(second.position[1], 0.f);
    ASSERT_EQ(r.data.morphs.size(), 3u * ModelCache::kMorphFloats);
    EXPECT_EQ(r.data.morphs[ModelCache::kMorphFloats + 2], 1.f) << "the second corner's offset along z";
    // No normals in the file: they come from the face, along z either way.
    EXPECT_NEAR(std::abs(second.normal[2]), 1.f, 1e-5f) << "normal z";
    ASSERT_EQ(r.model.parts.size(), 1u);
    EXPECT_EQ(r.model.parts[0].count, 3);
    EXPECT_FLOAT_EQ(r.model.parts[0].color[1], 0.5f);
    EXPECT_FALSE(r.model.parts[0].doubleSided) << "glTF's default";
    EXPECT_TRUE(r.model.joints.empty());
    // The box at rest, and the target's reach beyond it.
    EXPECT_EQ(r.model.bounds.min.z, 0.f);
    EXPECT_EQ(r.model.bounds.max.x, 1.f);
    EXPECT_EQ(r.model.bounds.max.y, 1.f);
    EXPECT_EQ(r.model.morphReach[0].z, 1.f);
    EXPECT_EQ(r.model.morphReach[0].x, 0.f);
}

TEST_F(ModelRead, AMaterialsFactorsAndPackedPictureAreRead) {
    Result r = readBytes(quad({}));
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.model.fault, "");
    ASSERT_EQ(r.model.parts.size(), 1u);
    const ModelCache::Part& p = r.model.parts[0];
    EXPECT_FLOAT_EQ(p.roughness, 0.25f);
    EXPECT_FLOAT_EQ(p.metallic, 0.75f);
    EXPECT_FLOAT_EQ(p.emissive[0], 0.5f);
    EXPECT_FLOAT_EQ(p.emissive[1], 0.25f);
    EXPECT_FLOAT_EQ(p.emissive[2], 0.f);
    ASSERT_EQ(p.image, 0);
    ASSERT_EQ(r.data.images.size(), 1u);
    const engine::desktop::DecodedImage& image = r.data.images[0];
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    // Top row first: red, then green.
    EXPECT_EQ(image.rgba[0], 255);
    EXPECT_EQ(image.rgba[1], 0);
    EXPECT_EQ(image.rgba[5], 255);
    EXPECT_EQ(image.rgba[4], 0);
    // Each target's normal offset lies beside its position offset.
    ASSERT_EQ(r.data.morphs.size(), 4u * ModelCache::kMorphFloats);
    EXPECT_EQ(r.data.morphs[2], 1.f) << "position offset z";
    EXPECT_EQ(r.data.morphs[4 + 1], 1.f) << "normal offset y";
}

TEST_F(ModelRead, VertexColoursOfEveryComponentTypeAreHeldEncodedForTheEye) {
    struct Case {
        const char* name;
        int type;
        const char* kind;
    } cases[] = {
        {"floats", 5126, "VEC4"},
        {"normalized bytes", 5121, "VEC4"},
        {"normalized shorts", 5123, "VEC4"},
        {"floats without alpha", 5126, "VEC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadFile q;
        q.colorType = c.type;
        q.colorKind = c.kind;
        Result r = readBytes(quad(q));
        ASSERT_TRUE(r.ok) << r.why;
        const std::uint8_t* color = r.data.vertices[2].color;
        // Half the light is held as its square root, 180 of 255 (a byte's rounding of 0.5 moves it by one).
        EXPECT_NEAR(color[0], 180, 1);
        EXPECT_EQ(color[1], 255);
        EXPECT_EQ(color[2], 0);
        EXPECT_EQ(color[3], 255);
    }
    QuadFile none;
    none.colorType = 0;
    Result r = readBytes(quad(none));
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.data.vertices[0].color[0], 255) << "white without colours";
}

// The JPEG picture with its first Huffman table claiming 16 x 255 codes, where a table holds 256.
std::string overfullHuffmanTable() {
    std::string jpeg = fourColourPicture(true);
    const std::size_t at = jpeg.find("\xff\xc4");
    if (at == std::string::npos || at + 21 > jpeg.size()) return {};
    for (std::size_t k = 0; k < 16; ++k) jpeg[at + 5 + k] = '\xff';
    return jpeg;
}

TEST_F(ModelRead, APackedPictureThatCannotBeUsedIsTheModelsFaultNotARefusal) {
    const std::string png = fourColourPicture(false);
    struct Case {
        const char* name;
        std::string image, json;
        const char* fault;  // empty: decoded
    } cases[] = {
        {"a JPEG", fourColourPicture(true), "", ""},
        {"an external file", png, R"({"uri":"skin.png"})", "image 0: an external file"},
        {"of an unknown kind", "GIF89a and so on, not a picture we read", "", "of an unknown kind"},
        {"a PNG cut short", png.substr(0, png.size() / 2), "", "cannot be read"},
        {"a JPEG whose table overflows the decoder", overfullHuffmanTable(), "", "a Huffman table of more than 256 codes"},
        {"no image at all", png, "", "names no image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadFile q;
        q.image = c.image;
        q.imageJson = c.json;
        std::string bytes = quad(q);
        if (std::string(c.name) == "no image at all") {
            const std::size_t at = bytes.find(R"("textures":[{"source":0}])");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 25, R"("textures":[{"source":7}])");
        }
        Result r = readBytes(bytes);
        ASSERT_TRUE(r.ok) << r.why;
        ASSERT_EQ(r.model.parts.size(), 1u);
        if (*c.fault) {
            EXPECT_NE(r.model.fault.find(c.fault), std::string::npos) << r.model.fault;
            EXPECT_EQ(r.model.fault.find('\n'), std::string::npos);
            EXPECT_EQ(r.model.parts[0].image, -2) << "drawn with the placeholder";
        } else {
            EXPECT_EQ(r.model.fault, "");
            ASSERT_EQ(r.model.parts[0].image, 0);
            EXPECT_EQ(r.data.images[0].width, 2);
            EXPECT_GT(r.data.images[0].rgba[0], 200) << "red, give or take the JPEG's loss";
        }
    }
}

TEST_F(ModelRead, MorphTargetsUpToTheLimitAreReadAndOneMoreRefusesTheModel) {
    for (int targets : {ModelCache::kMaxMorphs, ModelCache::kMaxMorphs + 1}) {
        SCOPED_TRACE(targets);
        QuadFile q;
        q.targets = targets;
        Result r = readBytes(quad(q));
        if (targets <= ModelCache::kMaxMorphs) {
            ASSERT_TRUE(r.ok) << r.why;
            EXPECT_EQ(r.model.morphCount, targets);
            ASSERT_EQ(r.model.morphNames.size(), static_cast<std::size_t>(targets));
            EXPECT_EQ(r.model.morphNames.back(), "T" + std::to_string(targets - 1));
            EXPECT_EQ(r.model.morphReach[static_cast<std::size_t>(targets - 1)].z, 1.f);
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.why, "9 morph targets, more than the 8 a model may have");
        }
    }
}

TEST_F(ModelRead, APartIsOneSidedUnlessItsMaterialSaysBoth) {
    struct Case {
        const char* name;
        const char* material;  // the primitive's material, or none
        bool doubleSided;
    } cases[] = {
        {"no material", nullptr, false},
        {"a material that does not say", R"({"pbrMetallicRoughness":{}})", false},
        {"a double-sided material", R"({"doubleSided":true})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string meshes = std::string(R"([{"primitives":[{"attributes":{"POSITION":0},"indices":2)") +
                                   (c.material ? R"(,"material":0)" : "") + "}]}]";
        const std::string materials = std::string("[") + (c.material ? c.material : "") + "]";
        Result r = readBytes(triangle({0, 1, 2}, 3, 4, meshes.c_str(), materials.c_str()));
        ASSERT_TRUE(r.ok) << r.why;
        ASSERT_EQ(r.model.parts.size(), 1u);
        EXPECT_EQ(r.model.parts[0].doubleSided, c.doubleSided);
    }
}

TEST_F(ModelRead, ASkinIsReadWithinItsJointsOnly) {
    struct Case {
        const char* name;
        int joints, used;
        const char* reason;  // empty: read
    } cases[] = {
        {"on its last joint", 2, 1, ""},
        {"on a joint past its joints", 2, 3, "a joint index past the skin's joints"},
        {"as many joints as the shader holds", ModelCache::kMaxJoints, ModelCache::kMaxJoints - 1, ""},
        {"more joints than the shader holds", ModelCache::kMaxJoints + 1, 0, "more than 64 joints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = readBytes(skinnedTriangle(c.joints, c.used));
        EXPECT_EQ(r.ok, !*c.reason) << r.why;
        if (!*c.reason) {
            ASSERT_EQ(r.model.joints.size(), static_cast<std::size_t>(c.joints));
            EXPECT_EQ(r.model.joints[1].name, "J1");
            // Every corner on joint `used` with its whole weight.
            EXPECT_EQ(r.data.vertices[1].joints[0], c.used);
            EXPECT_EQ(r.data.vertices[1].weights[0], 65535);
        } else {
            EXPECT_NE(r.why.find(c.reason), std::string::npos) << r.why;
        }
    }
}

TEST_F(ModelRead, AFaultyFileIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // part of the answer; empty: any reason
    } cases[] = {
        {"not a glTF file", "just some text, no header", ""},
        {"cut short", triangle().substr(0, 40), ""},
        {"an index past the corners", triangle({0, 1, 7}), "an index past the vertices"},
        {"positions past their buffer", triangle({0, 1, 2}, 30), ""},
        {"lines only", triangle({0, 1, 2}, 3, 1), "no triangles"},
        {"no mesh", triangle({0, 1, 2}, 3, 4, "[]"), "no mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = readBytes(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.why.empty());
        EXPECT_EQ(r.why.find('\n'), std::string::npos) << "a diagnostic is one line: " << r.why;
        if (*c.reason) {
            EXPECT_NE(r.why.find(c.reason), std::string::npos) << r.why;
        }
    }
}

// Files the fuzzer was given, whose offsets, counts or joints once sent the
// reader past its buffers: each is refused with its reason, and the reading
// from memory (what the fuzzer calls) answers exactly as the reading of the file.
TEST_F(ModelRead, NumbersThatWouldWrapOrAreNoNumberAreRefusedFromFileAndMemoryAlike) {
    const std::filesystem::path found = std::filesystem::path(SURGEON_SOURCE_DIR) / "tests/corpus/regression/model";
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"count-wraps-past-the-buffer.glb", "positions: runs past the end of its buffer"},
        {"accessor-offset-wraps.glb", "positions: runs past the end of its buffer"},
        {"view-offset-wraps.glb", "positions: runs past the end of its buffer"},
        {"joint-not-a-number.glb", "a joint index past the skin's joints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (found / c.file).string();
        Result fromFile = readFile(path);
        EXPECT_FALSE(fromFile.ok);
        EXPECT_EQ(fromFile.why, c.reason);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        Result fromMemory;
        fromMemory.ok = ModelCache::readBytes(bytes, found.string(), fromMemory.data, fromMemory.model, fromMemory.why);
        EXPECT_EQ(fromMemory.ok, fromFile.ok);
        EXPECT_EQ(fromMemory.why, fromFile.why);
    }
    // A good model too: the same vertices, indices and joints either way.
    const std::string strip = (kContent / "models" / "SkinStrip.glb").string();
    std::ifstream in(strip, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Result fromFile = readFile(strip), fromMemory;
    fromMemory.ok =
        ModelCache::readBytes(bytes, (kContent / "models").string(), fromMemory.data, fromMemory.model, fromMemory.why);
    ASSERT_TRUE(fromFile.ok) << fromFile.why;
    ASSERT_TRUE(fromMemory.ok) << fromMemory.why;
    EXPECT_EQ(fromMemory.data.vertices, fromFile.data.vertices);
    EXPECT_EQ(fromMemory.data.indices, fromFile.data.indices);
    EXPECT_EQ(fromMemory.model.joints.size(), fromFile.model.joints.size());
}

// Calls `visit` with every object of every shipped scene, loaded as the game loads it.
template <class Visit>
void forEachShippedObject(Visit visit) {
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "scenes")) {
        if (entry.path().extension() != ".jsonc") continue;
        SCOPED_TRACE(entry.path().filename().string());
        engine::registerTypes(&registerGameBehaviours);
        engine::InMemoryPreferenceStore prefs;
        engine::Engine e;
        e.setPreferences(&prefs);
        e.addSceneDirectory(kContent / "scenes");
        EXPECT_TRUE(e.loadSceneNow(entry.path()));
        for (SceneObject* o : e.objects()) visit(*o);
        e.setPreferences(nullptr);
    }
}

TEST_F(ModelRead, EveryShippedSkinnedMeshHasAModelWhoseTargetsAreItsBlendShapes) {
    // The scenes name shapes by what the game drives; the models must answer
    // each by name, or a weight would move nothing.
    bool any = false;
    forEachShippedObject([&](SceneObject& o) {
        Ref<SkinnedMeshRenderer> s = o.getComponent<SkinnedMeshRenderer>();
        if (!s || s->mesh.empty()) return;
        SCOPED_TRACE(s->mesh);
        any = true;
        std::filesystem::path file;
        std::string why;
        ASSERT_TRUE(ModelCache::pathOf(s->mesh, file, why)) << why;
        Result r = readFile(file.string());
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.model.morphNames, std::vector<std::string>(s->blendShapes.begin(), s->blendShapes.end()));
    });
    EXPECT_TRUE(any) << "no skinned mesh in the scenes";
}

TEST(ShippedContent, EverySpriteTheScenesNameHasAPicture) {
    // Images hidden at the start (adverts, the sound button's other look) are
    // drawn later; each name must find its file before then.
    std::vector<std::string> names;
    forEachShippedObject([&](SceneObject& o) {
        if (Ref<Image> img = o.getComponent<Image>(); img && !img->sprite().empty()) names.push_back(img->sprite());
        if (Ref<AudioToggle> t = o.getComponent<AudioToggle>())
            names.insert(names.end(), t->ToggleButtonSprite.begin(), t->ToggleButtonSprite.end());
    });
    EXPECT_NE(std::find(names.begin(), names.end(), "sound_off"), names.end()) << "the sound button's looks were read";
    for (const std::string& name : names) {
        std::string why;
        EXPECT_NE(engine::desktop::TextureCache::spritePath(name, why), "") << name << ": " << why;
    }
}

TEST_F(ModelRead, TheSkinnedStripNamesItsJointsAndTheirRestPlaces) {
    Result r = readFile((kContent / "models" / "SkinStrip.glb").string());
    ASSERT_TRUE(r.ok) << r.why;
    ASSERT_EQ(r.model.joints.size(), 2u);
    EXPECT_EQ(r.model.joints[0].name, "Root");
    EXPECT_EQ(r.model.joints[1].name, "Tip");
    // Tip rests one unit along z: its inverse bind moves back by one.
    EXPECT_FLOAT_EQ(r.model.joints[1].inverseBind.at(2, 3), -1.f);
    EXPECT_FLOAT_EQ(r.model.joints[0].inverseBind.at(2, 3), 0.f);
}

// ---- In the window --------------------------------------------------------

class ModelWindow : public desktop_test::WindowRunTest {
protected:
    struct Shot : desktop_test::Picture {
        int status = -1;
        std::string out;
        // What colour is at (x, y) from the top-left: 'r', 'g', 'b', 'w' (white),
        // 'm' (magenta), 's' (skin), 'c' (cyan-blue), or '-' for anything dark or other.
        char at(int x, int y) const {
            if (x < 0 || y < 0 || x >= w || y >= h) return '?';
            const unsigned char* c = Picture::at(x, y);
            const int r = c[0], g = c[1], b = c[2];
            const auto hi = [](int v) { return v > 90; };
            const auto lo = [](int v) { return v < 60; };
            if (hi(r) && hi(g) && hi(b) && std::abs(r - g) < 40 && std::abs(g - b) < 40) return 'w';
            if (hi(r) && lo(g) && hi(b)) return 'm';
            // Skin by its hue: its texture and shading darken it well below the other colours' brightness.
            if (r > 70 && g > r * 0.55 && g < r * 0.95 && b < g) return 's';
            if (r > 40 && g < r * 0.35 && b < r * 0.5) return 'r';
            if (hi(g) && lo(r) && lo(b)) return 'g';
            if (hi(b) && b > g + 10 && r < b * 0.6 && g > b * 0.5) return 'c';
            if (hi(b) && lo(r) && lo(g)) return 'b';
            return '-';
        }
    };
    // Runs the scene text for a few frames in a window of that size and keeps the last frame.
    Shot play(const std::string& scene, const std::string& size = "640x360", int frames = 5) {
        const std::string file = write("scene.jsonc", scene), png = (dir / "shot.png").string();
        std::filesystem::remove(png);
        RunResult run = runSurgeon("--window --scene " + file + contentRoot() + " --frames " + std::to_string(frames) +
                                   " --size " + size + " --screenshot " + png + prefsArg());
        return Shot{desktop_test::readPng(png, run.out), run.status, run.out};
    }
    // A 2x2 picture: red, green over blue, white; named as the scratch content root names it.
    std::string fourColours(const std::string& name) {
        const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        EXPECT_TRUE(stbi_write_png((dir / name).string().c_str(), 2, 2, 4, px, 8));
        return name;
    }
};

// The operating table's view: straight down, +z up the screen, 36 pixels a unit at 640x360.
const char* kTopCamera = R"({ "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 10, 0],
    "rotation": [90, 0, 0], "components": { "Camera": { "orthographic": true, "orthographicSize": 5 } } })";

TEST_F(ModelWindow, TheChestsBlendShapesOpenItsFlapsByName) {
    // The shapes listed in another order than the file's targets: weights go by name.
    struct Case {
        const char* name;
        const char* weights;  // RibsRight, Incision, RibsLeft
        char left, right;     // the middle of each flap on screen: skin, or the red inside
    } cases[] = {
        {"closed", "[0, 0, 0]", 's', 's'},
        // The patient lies face up, head to the top of the screen: their left is on the right.
        {"patient's left folded open", "[0, 0, 100]", 's', 'r'},
        {"patient's right folded open", "[100, 0, 0]", 'r', 's'},
        {"both", "[100, 0, 100]", 'r', 'r'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s = play(std::string(R"({ "name": "Chest", "objects": [ )") + kTopCamera + R"(,
  { "id": "chest", "name": "ChestSkin", "components": { "SkinnedMeshRenderer": { "mesh": "Chest",
      "blendShapes": ["RibsRight", "Incision", "RibsLeft"], "weights": )" +
                      c.weights + R"( } } } ] })");
        EXPECT_EQ(s.status, 0) << s.out;
        EXPECT_EQ(s.out.find("error"), std::string::npos) << s.out;
        EXPECT_EQ(s.at(320 - 27, 180), c.left);
        EXPECT_EQ(s.at(320 + 27, 180), c.right);
    }
}

TEST_F(ModelWindow, ASkinsFarEndFollowsItsBoneObject) {
    // The strip runs from z=0 to z=2; its far half follows "Tip", at rest at z=1.
    struct Case {
        const char* name;
        const char* tip;  // the Tip object, or none
        bool atRest;
    } cases[] = {
        {"bone at rest", R"(, { "id": "tip", "name": "Tip", "parent": "strip", "position": [0, 0, 1] })", true},
        {"bone moved aside", R"(, { "id": "tip", "name": "Tip", "parent": "strip", "position": [1, 0, 1] })", false},
        {"bone missing", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s = play(std::string(R"({ "name": "Strip", "objects": [ )") + kTopCamera + R"(,
  { "id": "strip", "name": "Strip", "components": { "SkinnedMeshRenderer": { "mesh": "SkinStrip" } } },
  { "id": "root", "name": "Root", "parent": "strip" })" +
                      c.tip + " ] }");
        EXPECT_EQ(s.status, 0) << s.out;
        const std::string line = "bone \"Tip\" of Strip: no such object below it; drawn at rest";
        EXPECT_EQ(s.out.find(line) != std::string::npos, !*c.tip) << s.out;
        EXPECT_EQ(s.at(320, 180 - 9), 'c') << "the near end stays with Root";
        EXPECT_EQ(s.at(320, 180 - 63), c.atRest ? 'c' : '-');
        EXPECT_EQ(s.at(320 + 36, 180 - 63), c.atRest ? '-' : 'c');
    }
}

TEST_F(ModelWindow, AMaterialsTextureLiesOnTheMeshUpright) {
    // A quad two units wide facing the camera, three units away: its quarters
    // show the picture's quarters, top left red.
    const std::string picture = fourColours("four.png");
    Shot s = play(R"({ "name": "Tex", "objects": [
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": { "Camera": {} } },
  { "id": "quad", "name": "Quad", "scale": [2, 2, 1], "components": { "MeshRenderer": { "mesh": "Quad" },
      "Material": { "baseColor": [1, 1, 1, 1], "texture": ")" +
                      picture + R"(" } } } ] })",
                  "1280x720");
    EXPECT_EQ(s.status, 0) << s.out;
    const int d = 104;  // half a unit three units away with a 60 degree view
    EXPECT_EQ(s.at(640 - d, 360 - d), 'r');
    EXPECT_EQ(s.at(640 + d, 360 - d), 'g');
    EXPECT_EQ(s.at(640 - d, 360 + d), 'b');
    EXPECT_EQ(s.at(640 + d, 360 + d), 'w');
}

TEST_F(ModelWindow, AModelShowsItsPackedPictureUnlessTheMaterialSetsOneAndTheMaterialTintsIt) {
    // The quad as large on screen as the one above, its own picture the same four colours.
    QuadFile q;
    q.colorType = 0;
    q.targets = 0;
    q.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0,"roughnessFactor":1},"doubleSided":true})";
    const std::string model = "four.glb";
    write(model, quad(q));
    const unsigned char blue[4] = {0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "blue.png").string().c_str(), 1, 1, 4, blue, 4));
    struct Case {
        const char* name;
        const char* material;
        const char* quarters;  // top left, top right, bottom left, bottom right
    } cases[] = {
        {"its own picture", R"("baseColor": [1, 1, 1, 1])", "rgbw"},
        {"the Material's picture in its place", R"("baseColor": [1, 1, 1, 1], "texture": "blue.png")", "bbbb"},
        {"tinted red by the Material", R"("baseColor": [1, 0, 0, 1])", "r--r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s = play(R"({ "name": "Tex", "objects": [
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": { "Camera": {} } },
  { "id": "quad", "name": "Quad", "components": { "MeshRenderer": { "mesh": ")" + model +
                          R"(" }, "Material": { )" + c.material + " } } } ] }",
                      "1280x720");
        EXPECT_EQ(s.status, 0) << s.out;
        EXPECT_EQ(s.out.find("error"), std::string::npos) << s.out;
        const int d = 104;
        EXPECT_EQ(s.at(640 - d, 360 - d), c.quarters[0]);
        EXPECT_EQ(s.at(640 + d, 360 - d), c.quarters[1]);
        EXPECT_EQ(s.at(640 - d, 360 + d), c.quarters[2]);
        EXPECT_EQ(s.at(640 + d, 360 + d), c.quarters[3]);
    }
}

TEST_F(ModelWindow, AnImageShowsItsSpriteCutToItsFill) {
    // Four 200-unit images across the screen, each with the four-colour sprite.
    struct Case {
        const char* method;
        float amount;
        const char* quarters;  // top left, top right, bottom left, bottom right
    } cases[] = {
        {"Horizontal", 0.5f, "r-b-"}, {"Vertical", 0.5f, "--bw"}, {"Radial", 0.25f, "-g--"},
        {"Radial", 0.75f, "-gbw"},    {"Radial", 1.f, "rgbw"},
    };
    const std::string sprite = fourColours("four.png");
    std::string objects;
    int i = 0;
    for (const Case& c : cases) {
        objects += std::string(i ? "," : "") + R"({ "id": "i)" + std::to_string(i) + R"(", "name": "I)" +
                   std::to_string(i) + R"(", "components": {
      "RectTransform": { "sizeDelta": [200, 200, 0], "anchoredPosition": [)" +
                   std::to_string(-500 + 250 * i) + R"(, 0, 0] },
      "Image": { "sprite": ")" +
                   sprite + R"(", "fillAmount": )" + std::to_string(c.amount) + R"( },
      "Graphic": { "fillMethod": ")" +
                   c.method + R"(" } } })";
        ++i;
    }
    Shot s = play(R"({ "name": "Fills", "objects": [ )" + objects + " ] }", "1280x720");
    EXPECT_EQ(s.status, 0) << s.out;
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.amount));
        const int x = 640 - 500 + 250 * i++;
        const std::string seen = {s.at(x - 50, 310), s.at(x + 50, 310), s.at(x - 50, 410), s.at(x + 50, 410)};
        EXPECT_EQ(seen, c.quarters);
    }
}

TEST_F(ModelWindow, ABadModelTextureOrSpriteIsOneLineAndAPlaceholderAndTheGameGoesOn) {
    // Named as the scratch content root names them.
    const std::string junk = "junk.glb", junkPng = "junk.png", none = "none.png";
    const std::string outside = "outside.glb", morphs = "morphs.glb";
    write(junk, "this is no model");
    write(junkPng, "this is no picture");
    QuadFile q;
    q.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0},"doubleSided":true})";
    q.colorType = 0;
    q.imageJson = R"({"uri":"skin.png"})";
    write(outside, quad(q));
    q.imageJson.clear();
    q.targets = ModelCache::kMaxMorphs + 1;
    write(morphs, quad(q));
    struct Case {
        const char* name;
        std::string components;
        std::string line;  // the start of the line, then the end
        const char* ending;
    } cases[] = {
        {"broken model", R"("MeshRenderer": { "mesh": ")" + junk + R"(" }, "Material": { "baseColor": [0, 1, 0] })",
         "mesh \"" + junk + "\" of Pot: model file \"" + junk + "\": ", "; drawn as a magenta box"},
        {"model whose picture is outside it", R"("MeshRenderer": { "mesh": ")" + outside + R"(" }, "Material": { "baseColor": [1, 1, 1] })",
         "mesh \"" + outside + "\" of Pot: model file \"" + outside + "\": image 0: an external file", "; drawn with a check"},
        {"model of more morph targets than drawn", R"("MeshRenderer": { "mesh": ")" + morphs + R"(" })",
         "mesh \"" + morphs + "\" of Pot: model file \"" + morphs + "\": 9 morph targets, more than the 8", "; drawn as a magenta box"},
        {"missing texture", R"("MeshRenderer": { "mesh": "Cube" }, "Material": { "texture": ")" + none + R"(" })",
         "texture \"" + none + "\" of Pot: no such file", "; drawn as a check"},
        {"broken texture", R"("MeshRenderer": { "mesh": "Cube" }, "Material": { "texture": ")" + junkPng + R"(" })",
         "texture \"" + junkPng + "\" of Pot: ", "; drawn as a check"},
        {"missing sprite",
         R"("RectTransform": { "sizeDelta": [300, 300, 0] }, "Image": { "sprite": "no-such-sprite" })",
         "sprite \"no-such-sprite\" of Pot: no sprites/no-such-sprite.png nor ads/no-such-sprite.png under the content root",
         "; drawn as a check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s = play(R"({ "name": "Pot", "objects": [
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": { "Camera": {} } },
  { "id": "pot", "name": "Pot", "components": { )" +
                          c.components + " } } ] }",
                      "1280x720", 20);
        EXPECT_EQ(s.status, 0) << s.out;
        const std::size_t at = s.out.find(c.line);
        ASSERT_NE(at, std::string::npos) << s.out;
        const std::size_t end = s.out.find('\n', at);
        EXPECT_EQ(s.out.substr(at, end - at).substr(end - at - std::strlen(c.ending)), c.ending);
        EXPECT_EQ(s.out.find(c.line, at + 1), std::string::npos) << "reported more than once";
        // Magenta somewhere near the middle: the box, or the check's light cells.
        bool magenta = false;
        for (int y = 300; y <= 420; y += 10)
            for (int x = 580; x <= 700; x += 10) magenta = magenta || s.at(x, y) == 'm';
        EXPECT_TRUE(magenta);
    }
}

TEST_F(ModelWindow, TheShippedScenesFindEveryModelAndSprite) {
    for (const char* scene :
         {"Consent", "Splash", "Intro", "MainMenu", "LevelSelection", "Gameplay", "Procedures", "Surgery"}) {
        SCOPED_TRACE(scene);
        RunResult r = runSurgeon(std::string("--window --size 640x360 --frames 10 --scene content/scenes/") + scene +
                                 ".jsonc" + prefsArg());
        for (const char* fault : {"mesh \"", "texture \"", "sprite \"", "bone \""})
            EXPECT_EQ(r.out.find(fault), std::string::npos) << r.out;
    }
}

}  // namespace
#endif
