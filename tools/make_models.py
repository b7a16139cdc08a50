#!/usr/bin/env python3
"""Writes the game's glTF binary models into content/models/.

Standard library only: each model is a few coloured primitives lying in the
x-z plane, facing +y (the operating table's cameras look straight down, +z at
the top of the screen), with morph targets named as the scenes' blend shapes,
and one small skinned strip. Run from the repository root:

    python3 tools/make_models.py
"""

import json
import math
import os
import struct

SKIN = [0.93, 0.72, 0.62, 1]
LID = [0.84, 0.6, 0.5, 1]
CAVITY = [0.62, 0.08, 0.1, 1]


class Primitive:
    """Triangles of one colour; `offsets[name]` moves each vertex for that target.
    A sheet that folds or bends so that its back can face the camera or the
    light is `double_sided` (glTF draws a surface from its front only)."""

    def __init__(self, color, double_sided=False):
        self.color = color
        self.double_sided = double_sided
        self.positions = []
        self.uvs = []
        self.indices = []
        self.offsets = {}
        self.joints = None
        self.weights = None

    def vertex(self, p, uv=(0, 0)):
        self.positions.append(tuple(float(c) for c in p))
        self.uvs.append(tuple(float(c) for c in uv))
        return len(self.positions) - 1

    def grid(self, x0, x1, z0, z1, y, nx, nz):
        """A rectangle of (nx x nz) cells; returns the vertex indices by (i, j)."""
        at = {}
        for j in range(nz + 1):
            for i in range(nx + 1):
                u, v = i / nx, j / nz
                at[i, j] = self.vertex((x0 + (x1 - x0) * u, y, z0 + (z1 - z0) * v), (u, 1 - v))
        for j in range(nz):
            for i in range(nx):
                a, b, c, d = at[i, j], at[i + 1, j], at[i + 1, j + 1], at[i, j + 1]
                self.indices += [a, c, b, a, d, c]
        return at

    def disc(self, cx, cz, rx, rz, y, segments=32):
        centre = self.vertex((cx, y, cz), (0.5, 0.5))
        ring = []
        for k in range(segments):
            a = 2 * math.pi * k / segments
            ring.append(self.vertex((cx + rx * math.cos(a), y, cz + rz * math.sin(a)),
                                    (0.5 + 0.5 * math.cos(a), 0.5 - 0.5 * math.sin(a))))
        for k in range(segments):
            self.indices += [centre, ring[(k + 1) % segments], ring[k]]
        return [centre] + ring

    def move(self, target, vertex, d):
        offsets = self.offsets.setdefault(target, {})
        old = offsets.get(vertex, (0.0, 0.0, 0.0))
        offsets[vertex] = tuple(o + float(c) for o, c in zip(old, d))


class Binary:
    """The binary chunk and the accessors that point into it."""

    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def add(self, fmt, rows, kind, component, target=None, bounds=False, normalized=False):
        while len(self.data) % 4:
            self.data.append(0)
        start = len(self.data)
        for row in rows:
            self.data += struct.pack("<" + fmt, *row)
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.data) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        accessor = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(rows), "type": kind}
        if normalized:
            accessor["normalized"] = True
        if bounds:
            accessor["min"] = [min(r[k] for r in rows) for k in range(len(rows[0]))]
            accessor["max"] = [max(r[k] for r in rows) for k in range(len(rows[0]))]
        self.accessors.append(accessor)
        return len(self.accessors) - 1


FLOAT, UBYTE, UINT = 5126, 5121, 5125
ARRAY, ELEMENTS = 34962, 34963


def glb(primitives, targets=(), skin=None):
    """The bytes of a .glb of one mesh made of `primitives`, morph targets named
    `targets`, and `skin` as (joint names, rest positions) when the mesh has one."""
    bin_ = Binary()
    materials, prims = [], []
    for p in primitives:
        attributes = {
            "POSITION": bin_.add("3f", p.positions, "VEC3", FLOAT, ARRAY, bounds=True),
            "NORMAL": bin_.add("3f", [(0.0, 1.0, 0.0)] * len(p.positions), "VEC3", FLOAT, ARRAY),
            "TEXCOORD_0": bin_.add("2f", p.uvs, "VEC2", FLOAT, ARRAY),
        }
        if p.joints is not None:
            attributes["JOINTS_0"] = bin_.add("4B", p.joints, "VEC4", UBYTE, ARRAY)
            attributes["WEIGHTS_0"] = bin_.add("4f", p.weights, "VEC4", FLOAT, ARRAY)
        morphs = []
        for name in targets:
            moved = p.offsets.get(name, {})
            rows = [moved.get(i, (0.0, 0.0, 0.0)) for i in range(len(p.positions))]
            morphs.append({"POSITION": bin_.add("3f", rows, "VEC3", FLOAT, ARRAY, bounds=True)})
        material = {"pbrMetallicRoughness": {"baseColorFactor": p.color, "metallicFactor": 0}}
        if p.double_sided:
            material["doubleSided"] = True
        materials.append(material)
        prim = {"attributes": attributes, "indices": bin_.add("I", [(i,) for i in p.indices], "SCALAR", UINT, ELEMENTS),
                "material": len(materials) - 1, "mode": 4}
        if morphs:
            prim["targets"] = morphs
        prims.append(prim)
    mesh = {"primitives": prims}
    if targets:
        mesh["weights"] = [0.0] * len(targets)
        mesh["extras"] = {"targetNames": list(targets)}
    doc = {"asset": {"version": "2.0", "generator": "make_models.py"}, "scene": 0, "scenes": [{"nodes": [0]}],
           "nodes": [{"mesh": 0, "name": "Mesh"}], "meshes": [mesh], "materials": materials}
    if skin:
        names, rests = skin
        first = len(doc["nodes"])
        for k, (name, rest) in enumerate(zip(names, rests)):
            parent = rests[k - 1] if k else (0, 0, 0)
            node = {"name": name, "translation": [r - q for r, q in zip(rest, parent)]}
            if k + 1 < len(names):
                node["children"] = [first + k + 1]
            doc["nodes"].append(node)
        doc["scenes"][0]["nodes"].append(first)
        inverse = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1) for (x, y, z) in rests]
        doc["skins"] = [{"joints": list(range(first, first + len(names))),
                         "inverseBindMatrices": bin_.add("16f", inverse, "MAT4", FLOAT)}]
        doc["nodes"][0]["skin"] = 0
    while len(bin_.data) % 4:
        bin_.data.append(0)
    doc["buffers"] = [{"byteLength": len(bin_.data)}]
    doc["bufferViews"] = bin_.views
    doc["accessors"] = bin_.accessors
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(bin_.data), 0x004E4942) + bin_.data
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def chest():
    """A chest 3 wide and 4 long in two flaps over a red cavity, lying on the
    floor (y=0) with its skin 0.4 up. "Incision" opens a slit down the middle;
    "RibsLeft" and "RibsRight" fold each flap up about its outer edge, so from
    above it narrows to a line."""
    left, right, cavity = Primitive(SKIN, True), Primitive(SKIN, True), Primitive(CAVITY)
    cavity.grid(-1.4, 1.4, -1.9, 1.9, 0.1, 1, 1)
    for flap, x0, x1, side in ((left, -1.5, 0.0, -1), (right, 0.0, 1.5, 1)):
        at = flap.grid(x0, x1, -2, 2, 0.4, 8, 8)
        for (i, _), v in at.items():
            x = flap.positions[v][0]
            if (side < 0 and i == 8) or (side > 0 and i == 0):
                flap.move("Incision", v, (0.15 * side, 0, 0))
            d = x + 1.5 if side < 0 else 1.5 - x
            # The patient lies face up, head to +z: their left is +x.
            flap.move("RibsRight" if side < 0 else "RibsLeft", v, (d * side, d, 0))
    return glb([cavity, left, right], ["Incision", "RibsLeft", "RibsRight"])


EYES = ((-0.45, 0.35), (0.45, 0.35))


def face():
    """An oval face with two eyes' lids and a mouth. "Lids" closes the lids
    over the eyes (patient_eye lies between them and the face); "Relaxed"
    widens the mouth."""
    skin, lids, mouth = Primitive(SKIN), Primitive(LID), Primitive([0.55, 0.15, 0.18, 1])
    skin.disc(0, 0, 1.2, 1.5, 0)
    for ex, ez in EYES:
        at = lids.grid(ex - 0.32, ex + 0.32, ez + 0.3, ez + 0.3, 0.06, 4, 1)
        for (_, j), v in at.items():
            if j == 0:
                lids.move("Lids", v, (0, 0, -0.6))
    at = mouth.grid(-0.25, 0.25, -0.82, -0.7, 0.02, 2, 1)
    for (i, _), v in at.items():
        mouth.move("Relaxed", v, (0.15 * (i - 1), 0, 0))
    return glb([skin, lids, mouth], ["Lids", "Relaxed"])


def eye():
    """Both eyeballs of the face, whites and irises; "Roll" turns the irises up."""
    white, iris = Primitive([0.96, 0.96, 0.94, 1]), Primitive([0.2, 0.32, 0.55, 1])
    for ex, ez in EYES:
        white.disc(ex, ez, 0.28, 0.24, 0.03)
        for v in iris.disc(ex, ez, 0.12, 0.12, 0.04, 16):
            iris.move("Roll", v, (0, 0, 0.14))
    return glb([white, iris], ["Roll"])


def strip():
    """A strip 0.4 wide from z=0 to z=2 with joints "Root" (z=0) and "Tip"
    (z=1): the far half follows Tip, the near half Root, blended between."""
    p = Primitive([0.3, 0.75, 0.9, 1], True)
    p.grid(-0.2, 0.2, 0, 2, 0, 1, 8)
    p.joints, p.weights = [], []
    for v in range(len(p.positions)):
        z = p.positions[v][2]
        t = min(max((z - 0.5) / 1.0, 0.0), 1.0)
        p.joints.append((0, 1, 0, 0))
        p.weights.append((1 - t, t, 0.0, 0.0))
    return glb([p], skin=(["Root", "Tip"], [(0, 0, 0), (0, 0, 1)]))


def main():
    folder = os.path.join("content", "models")
    os.makedirs(folder, exist_ok=True)
    for name, make in (("Chest", chest), ("patient_face", face), ("patient_eye", eye), ("SkinStrip", strip)):
        with open(os.path.join(folder, name + ".glb"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
