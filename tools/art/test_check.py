"""The model build's checks, on small glTF binaries made here.

    python3 -m unittest discover -s tools/art -p 'test_*.py'
"""

import json
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check  # noqa: E402
from glb import Glb, GlbError, png_pixels  # noqa: E402


def png(w, h, value=200):
    rows = b"".join(b"\x00" + bytes([value, 255 - value, 40]) * w for _ in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def model(positions=((0, 0, 0), (1, 0, 0), (0, 1, 0)), indices=(0, 1, 2), targets=None, joints=None,
          turned=False, image=None, image_uri=False, mime="image/png", material="Skin"):
    """A glTF binary of one triangle list; `targets` maps names to one offset for every vertex."""
    bin_, views, accessors = bytearray(), [], []

    def add(fmt, rows, kind, component):
        while len(bin_) % 4:
            bin_.append(0)
        start = len(bin_)
        for r in rows:
            bin_.extend(struct.pack("<" + fmt, *r))
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(bin_) - start})
        accessors.append({"bufferView": len(views) - 1, "componentType": component, "count": len(rows),
                          "type": kind})
        return len(accessors) - 1

    prim = {"attributes": {"POSITION": add("3f", positions, "VEC3", 5126)},
            "indices": add("H", [(i,) for i in indices], "SCALAR", 5123), "material": 0}
    mesh = {"primitives": [prim]}
    if targets:
        prim["targets"] = [{"POSITION": add("3f", [d] * len(positions), "VEC3", 5126)} for d in targets.values()]
        mesh["extras"] = {"targetNames": list(targets)}
    mat = {"name": material, "pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.7, 0.6, 1]}}
    doc = {"asset": {"version": "2.0"}, "meshes": [mesh], "materials": [mat], "nodes": [{"mesh": 0}]}
    if joints:
        prim["attributes"]["JOINTS_0"] = add("4B", [(0, 0, 0, 0)] * len(positions), "VEC4", 5121)
        prim["attributes"]["WEIGHTS_0"] = add("4f", [(1, 0, 0, 0)] * len(positions), "VEC4", 5126)
        doc["nodes"][0]["skin"] = 0
        first = len(doc["nodes"])
        doc["nodes"] += [{"name": j} for j in joints]
        turn = (0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0) if turned else (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)
        ibm = add("16f", [turn + (0, 0, -k, 1) for k in range(len(joints))], "MAT4", 5126)
        doc["skins"] = [{"joints": list(range(first, first + len(joints))), "inverseBindMatrices": ibm}]
    if image is not None or image_uri:
        if image_uri:
            doc["images"] = [{"name": "skin", "uri": "skin.png"}]
        else:
            while len(bin_) % 4:
                bin_.append(0)
            views.append({"buffer": 0, "byteOffset": len(bin_), "byteLength": len(image)})
            bin_.extend(image)
            doc["images"] = [{"name": "skin", "mimeType": mime, "bufferView": len(views) - 1}]
        doc["textures"] = [{"source": 0}]
        mat["pbrMetallicRoughness"]["baseColorTexture"] = {"index": 0}
    while len(bin_) % 4:
        bin_.append(0)
    doc.update(buffers=[{"byteLength": len(bin_)}], bufferViews=views, accessors=accessors)
    text = json.dumps(doc).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(bin_), 0x004E4942) + bin_
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + bytes(body)


def read(data):
    return Glb(data, "test.glb")


class Reading(unittest.TestCase):
    def test_a_model_gives_its_names_triangles_and_numbers(self):
        g = read(model(targets={"Open": (0, 1, 0)}, joints=["Root", "Tip"]))
        self.assertEqual(g.target_names(), ["Open"])
        self.assertEqual(g.joint_names(), ["Root", "Tip"])
        self.assertEqual(g.triangles(), 1)
        self.assertEqual(g.accessor(g.primitives()[0]["attributes"]["POSITION"])[1], (1.0, 0.0, 0.0))
        self.assertEqual(g.inverse_binds()[1][14], -1.0)

    def test_a_file_that_is_no_model_is_refused_with_its_reason(self):
        good = model()
        cases = [
            ("empty", b"", "shorter"),
            ("text", b"this is no model, not at all", "magic"),
            ("cut short", good[:len(good) - 8], "header says"),
            ("version 1", good[:4] + struct.pack("<I", 1) + good[8:], "version 1"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                with self.assertRaises(GlbError) as e:
                    read(data)
                self.assertIn(reason, str(e.exception))

    def test_an_accessor_past_its_buffer_is_refused(self):
        g = read(model())
        g.doc["accessors"][0]["count"] = 1000
        with self.assertRaises(GlbError):
            g.accessor(0)

    def test_a_png_is_decoded_through_its_filters(self):
        w, h, channels, rows = png_pixels(png(3, 2, 10))
        self.assertEqual((w, h, channels), (3, 2, 3))
        self.assertEqual(rows[1][3:6], bytes([10, 245, 40]))


class SameContent(unittest.TestCase):
    def test_only_a_difference_past_the_tolerance_is_a_change(self):
        base = read(model(targets={"Open": (0, 1, 0)}, joints=["Root"]))
        cases = [
            ("the same file", model(targets={"Open": (0, 1, 0)}, joints=["Root"]), None),
            ("a position moved within the tolerance",
             model(positions=((0, 0, 0), (1 + 4e-6, 0, 0), (0, 1, 0)), targets={"Open": (0, 1, 0)}, joints=["Root"]),
             None),
            ("the same triangle written in another vertex order",
             model(positions=((1, 0, 0), (0, 1, 0), (0, 0, 0)), indices=(2, 0, 1), targets={"Open": (0, 1, 0)},
                   joints=["Root"]), None),
            ("a position moved", model(positions=((0, 0, 0), (1.001, 0, 0), (0, 1, 0)), targets={"Open": (0, 1, 0)},
                                       joints=["Root"]), "triangles"),
            ("the triangle turned over", model(indices=(0, 2, 1), targets={"Open": (0, 1, 0)}, joints=["Root"]),
             "triangles"),
            ("a target renamed", model(targets={"Shut": (0, 1, 0)}, joints=["Root"]), "morph targets"),
            ("a target moving further", model(targets={"Open": (0, 2, 0)}, joints=["Root"]), "triangles"),
            ("a joint renamed", model(targets={"Open": (0, 1, 0)}, joints=["Wrist"]), "joints"),
            ("another material", model(targets={"Open": (0, 1, 0)}, joints=["Root"], material="Glove"), "material"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                why = check.same_content(read(data), base)
                if reason is None:
                    self.assertIsNone(why)
                else:
                    self.assertIn(reason, why or "")

    def test_a_texture_is_compared_by_its_pixels(self):
        base = read(model(image=png(8, 8, 200)))
        self.assertIsNone(check.same_content(read(model(image=png(8, 8, 200))), base))
        self.assertIsNone(check.same_content(read(model(image=png(8, 8, 200)[:-12] + png(1, 1)[-12:])), base))
        self.assertIn("pixels", check.same_content(read(model(image=png(8, 8, 120))), base))
        self.assertIn("8x8", check.same_content(read(model(image=png(4, 4, 200))), base))


class Budget(unittest.TestCase):
    def test_what_is_over_the_budget_or_unusable_is_named(self):
        many = [(i % 7, i // 7, 0) for i in range(30)]
        cases = [
            ("within", model(image=png(64, 64)), 1000, []),
            ("too large a file", model(), check.MAX_BYTES, ["bytes"]),
            ("too large a texture", model(image=png(2048, 4)), 1000, ["2048x4"]),
            ("an outside image", model(image_uri=True), 1000, ["outside file"]),
            ("a picture that is not what its type says", model(image=png(4, 4), mime="image/jpeg"), 1000,
             ["not the image/jpeg"]),
            ("a turned joint", model(joints=["Root"], turned=True), 1000, ["joint Root is turned"]),
        ]
        for name, data, size, reasons in cases:
            with self.subTest(name):
                lines = check.budget(read(data), size)
                self.assertEqual(len(lines), len(reasons), lines)
                for line, reason in zip(lines, reasons):
                    self.assertIn(reason, line)
        heavy = read(model(positions=many, indices=[i % 30 for i in range(3 * check.MAX_TRIANGLES)]))
        self.assertIn("triangles", " ".join(check.budget(heavy, 1000)))


SCENE = """{ "name": "Ward", // a ward with a patient
  "objects": [
    { "id": "bed", "name": "Bed", "components": { "MeshRenderer": { "mesh": "Cube" } } },
    /* the patient's chest: opened in three steps */
    { "id": "chest", "name": "ChestSkin", "components": {
        "SkinnedMeshRenderer": { "mesh": "Chest", "blendShapes": ["Incision", "Breath"] } } },
    { "id": "hand", "name": "Hand", "components": { "SkinnedMeshRenderer": { "mesh": "glove" } } },
    { "id": "wrist", "name": "Wrist", "parent": "hand" },
    { "id": "tip", "name": "Index3", "parent": "wrist" },
    { "id": "sign", "name": "Sign // not a comment", "components": { "MeshRenderer": { "mesh": "content/models/sign.glb" } } }
  ] }"""


class Scenes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.repo = self.dir.name
        os.makedirs(os.path.join(self.repo, "content", "levels"))
        os.makedirs(os.path.join(self.repo, "content", "models"))
        with open(os.path.join(self.repo, "content", "levels", "ward.jsonc"), "w") as f:
            f.write(SCENE)

    def tearDown(self):
        self.dir.cleanup()

    def write_model(self, name, data):
        with open(os.path.join(self.repo, "content", "models", name + ".glb"), "wb") as f:
            f.write(data)

    def test_comments_go_and_strings_stay(self):
        text = check.strip_comments('{"a": "x // y", /* z\n */ "b": 1} // end')
        self.assertEqual(json.loads(text), {"a": "x // y", "b": 1})
        self.assertEqual(text.count("\n"), 1)

    def test_the_scenes_models_shapes_and_bone_objects_are_found(self):
        needs, faults = check.scene_needs(self.repo)
        self.assertEqual(faults, [])
        by_mesh = {n.mesh: n for n in needs}
        self.assertEqual(sorted(by_mesh), ["Chest", "content/models/sign.glb", "glove"])
        self.assertEqual(by_mesh["Chest"].shapes, ["Incision", "Breath"])
        self.assertEqual(by_mesh["glove"].below, {"Wrist", "Index3"})
        self.assertIn("content/levels/ward.jsonc: object chest", by_mesh["Chest"].where)

    def test_a_model_lacking_what_its_scene_names_fails_naming_file_and_what_is_missing(self):
        self.write_model("Chest", model(targets={"Incision": (0, 1, 0)}))
        self.write_model("glove", model())  # exported without its skin
        self.write_model("sign", model())
        faults = check.check_committed(self.repo)
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("ward.jsonc: object chest: model Chest: no morph target Breath", faults[0])
        # The glove's joints are known once a file has them: then losing them is a fault.
        committed = read(model(joints=["Wrist", "Palm", "Index3"]))
        need = next(n for n in check.scene_needs(self.repo)[0] if n.mesh == "glove")
        self.assertEqual(check.unmet(need, read(model()), committed),
                         ["no skin (the scene moves its joint Index3)", "no skin (the scene moves its joint Wrist)"])
        self.assertEqual(check.unmet(need, read(model(joints=["Wrist", "Palm"])), committed),
                         ["no skin joint Index3"])

    def test_a_missing_model_or_broken_scene_is_a_fault(self):
        self.write_model("Chest", model(targets={"Incision": (0, 1, 0), "Breath": (0, 0, 1)}))
        self.write_model("glove", model())
        with open(os.path.join(self.repo, "content", "broken.jsonc"), "w") as f:
            f.write("{ not json")
        faults = check.check_committed(self.repo)
        self.assertEqual(len(faults), 2, faults)
        self.assertTrue(any("broken.jsonc: cannot be read" in f for f in faults))
        self.assertTrue(any("model content/models/sign.glb" in f for f in faults))

    def test_a_fresh_export_that_drops_a_target_joint_or_texture_is_caught(self):
        committed = read(model(targets={"Open": (0, 1, 0)}, joints=["Root"], image=png(4, 4)))
        self.assertEqual(check.lost(committed, committed), [])
        self.assertEqual(check.lost(read(model()), committed),
                         ["no morph target Open (the committed file has it)",
                          "no skin joint Root (the committed file has it)",
                          "material Skin has no texture (the committed file has one)"])


if __name__ == "__main__":
    unittest.main()


class Judging(unittest.TestCase):
    """What the rebuild does with one fresh export beside the committed file."""

    def test_each_fresh_export_is_kept_replaced_or_refused(self):
        import rebuild
        with tempfile.TemporaryDirectory() as repo:
            os.makedirs(os.path.join(repo, "content", "models"))
            with open(os.path.join(repo, "content", "ward.jsonc"), "w") as f:
                f.write(SCENE)
            with open(os.path.join(repo, "content", "models", "Chest.glb"), "wb") as f:
                f.write(model(targets={"Incision": (0, 1, 0), "Breath": (0, 0, 1)}))
            needs, _ = check.scene_needs(repo)
            cases = [
                ("the same triangles reordered",
                 model(positions=((1, 0, 0), (0, 1, 0), (0, 0, 0)), indices=(2, 0, 1),
                       targets={"Incision": (0, 1, 0), "Breath": (0, 0, 1)}), "same", ""),
                ("moved", model(positions=((0, 0, 0), (2, 0, 0), (0, 1, 0)),
                                targets={"Incision": (0, 1, 0), "Breath": (0, 0, 1)}), "changed", "triangles"),
                ("a target dropped, as an export that applied a modifier drops them",
                 model(targets={"Incision": (0, 1, 0)}), "fault", "no morph target Breath"),
                ("over the budget", model(targets={"Incision": (0, 1, 0), "Breath": (0, 0, 1)},
                                          image=png(2048, 2)), "fault", "2048x2"),
                ("no glTF at all", b"this is no model, not at all", "fault", "magic"),
            ]
            for name, data, verdict, reason in cases:
                with self.subTest(name):
                    fresh = os.path.join(repo, "fresh.glb")
                    with open(fresh, "wb") as f:
                        f.write(data)
                    got, lines = rebuild.judge("Chest", fresh, repo, needs)
                    self.assertEqual(got, verdict, lines)
                    self.assertIn(reason, " ".join(lines))
            self.assertEqual(rebuild.judge("glove", fresh, repo, needs)[0], "fault")
            with open(fresh, "wb") as f:
                f.write(model())
            self.assertEqual(rebuild.judge("glove", fresh, repo, needs), ("new", []))
