#!/usr/bin/env python3
"""What the model build checks, standard library only.

- same_content: whether a fresh export holds what the committed file holds, so
  that an unchanged script leaves git untouched.
- budget: size, triangles and textures within what the game can carry.
- scene_needs / unmet: the models, morph targets, bone objects and materials
  that the shipped scenes name, and what an export lacks of them.

Run on its own it checks the committed models against the scenes:

    python3 tools/art/check.py [REPO]
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from glb import Glb, GlbError, jpeg_size, png_pixels, png_size  # noqa: E402

MAX_BYTES = 2 * 1024 * 1024
MAX_TRIANGLES = 20000
MAX_TEXTURE = 1024
MAX_CONTENT_BYTES = 30 * 1024 * 1024
# Positions and other floats closer than this are the same model.
TOLERANCE = 1e-5
# Mean difference of a texture's bytes (0..255) below which it is the same picture.
PICTURE_TOLERANCE = 1.0
# Used when the engine's list of built-in meshes cannot be read.
BUILTIN_MESHES = ("Cube", "Sphere", "Capsule", "CoarseCapsule", "Cylinder", "Plane", "Quad")


# ---- Comparing two exports -------------------------------------------------

def _floats_differ(a, b, tolerance):
    if len(a) != len(b):
        return "%d elements against %d" % (len(a), len(b))
    for i, (x, y) in enumerate(zip(a, b)):
        if len(x) != len(y):
            return "element %d: %d numbers against %d" % (i, len(x), len(y))
        for j, (u, v) in enumerate(zip(x, y)):
            if not abs(u - v) <= tolerance:
                return "element %d, number %d: %r against %r" % (i, j, u, v)
    return None


def triangles_of(model, primitive):
    """A primitive's triangles as rows of every number of their corners (position
    first, then the other attributes and the morph targets' offsets), each
    triangle started at its least corner (its winding kept) and all sorted:
    the same surface whatever order Blender wrote its vertices in."""
    columns = [model.accessor(primitive["attributes"]["POSITION"])]
    columns += [model.accessor(primitive["attributes"][n]) for n in sorted(primitive["attributes"]) if n != "POSITION"]
    for target in primitive.get("targets", []):
        columns += [model.accessor(target[n]) for n in sorted(target)]
    count = len(columns[0])
    if any(len(c) != count for c in columns):
        raise GlbError("attributes of different lengths")
    corners = [tuple(x for c in columns for x in c[i]) for i in range(count)]
    if "indices" in primitive:
        order = [i[0] for i in model.accessor(primitive["indices"])]
    else:
        order = list(range(count))
    if any(i >= count for i in order):
        raise GlbError("an index past the vertices")

    def key(corner):
        return tuple(round(x, 4) for x in corner)

    rows = []
    for t in range(0, len(order) - 2, 3):
        tri = [corners[order[t]], corners[order[t + 1]], corners[order[t + 2]]]
        first = min(range(3), key=lambda j: key(tri[j]))
        tri = tri[first:] + tri[:first]
        rows.append(tri[0] + tri[1] + tri[2])
    rows.sort(key=key)
    return rows


def _pictures_differ(a, b):
    if a == b:
        return None
    if png_size(a) is None or png_size(b) is None:
        return "different bytes"
    wa, ha, ca, rows_a = png_pixels(a)
    wb, hb, cb, rows_b = png_pixels(b)
    if (wa, ha, ca) != (wb, hb, cb):
        return "%dx%dx%d against %dx%dx%d" % (wa, ha, ca, wb, hb, cb)
    total = sum(sum(abs(x - y) for x, y in zip(ra, rb)) for ra, rb in zip(rows_a, rows_b))
    mean = total / float(wa * ha * ca)
    return None if mean < PICTURE_TOLERANCE else "pixels differ by %.2f on average" % mean


def _rounded(value):
    """A JSON value with its floats rounded, for comparing materials."""
    if isinstance(value, float):
        return round(value, 4)
    if isinstance(value, list):
        return [_rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: _rounded(v) for k, v in value.items()}
    return value


def same_content(new, old):
    """None when `new` holds what `old` holds, else what differs first.

    Compared: the triangles of the first mesh with every attribute and morph
    target offset of their corners (floats within TOLERANCE, in any vertex
    order: Blender's export orders them differently from run to run), the
    target and joint names, the joints' inverse binds, the materials and the
    pictures of the textures."""
    if new.target_names() != old.target_names():
        return "morph targets %s against %s" % (new.target_names(), old.target_names())
    if new.joint_names() != old.joint_names():
        return "joints %s against %s" % (new.joint_names(), old.joint_names())
    why = _floats_differ(new.inverse_binds(), old.inverse_binds(), TOLERANCE)
    if why:
        return "inverse bind matrices: " + why
    pn, po = new.primitives(), old.primitives()
    if len(pn) != len(po):
        return "%d primitives against %d" % (len(pn), len(po))
    for k, (a, b) in enumerate(zip(pn, po)):
        attrs_a, attrs_b = a.get("attributes", {}), b.get("attributes", {})
        if sorted(attrs_a) != sorted(attrs_b):
            return "primitive %d: attributes %s against %s" % (k, sorted(attrs_a), sorted(attrs_b))
        ta, tb = a.get("targets", []), b.get("targets", [])
        if len(ta) != len(tb) or any(sorted(x) != sorted(y) for x, y in zip(ta, tb)):
            return "primitive %d: other morph target attributes" % k
        why = _floats_differ(triangles_of(new, a), triangles_of(old, b), TOLERANCE)
        if why:
            return "primitive %d triangles: %s" % (k, why)
        ma, mb = a.get("material"), b.get("material")
        mat_a = new._item("materials", ma, "material") if ma is not None else None
        mat_b = old._item("materials", mb, "material") if mb is not None else None
        if _rounded(mat_a) != _rounded(mat_b):
            return "primitive %d: material %s against %s" % (k, json.dumps(mat_a), json.dumps(mat_b))
    ia, ib = new.images(), old.images()
    if len(ia) != len(ib):
        return "%d images against %d" % (len(ia), len(ib))
    for (name, mime_a, a), (_, mime_b, b) in zip(ia, ib):
        if mime_a != mime_b or (a is None) != (b is None):
            return "image %s: %s against %s" % (name, mime_a, mime_b)
        why = a is not None and _pictures_differ(a, b)
        if why:
            return "image %s: %s" % (name, why)
    return None


# ---- The budget --------------------------------------------------------------

def budget(model, size):
    """What in one export is over the budget or unusable, as lines."""
    problems = []
    if size >= MAX_BYTES:
        problems.append("%d bytes, the budget is under %d" % (size, MAX_BYTES))
    triangles = model.triangles()
    if triangles >= MAX_TRIANGLES:
        problems.append("%d triangles, the budget is under %d" % (triangles, MAX_TRIANGLES))
    for name, mime, data in model.images():
        if data is None:
            problems.append("image %s is an outside file, not packed into the model" % name)
            continue
        dims = png_size(data) if mime == "image/png" else jpeg_size(data) if mime == "image/jpeg" else None
        if dims is None:
            problems.append("image %s is not the %s its type says" % (name, mime or "picture"))
        elif dims[0] > MAX_TEXTURE or dims[1] > MAX_TEXTURE:
            problems.append("image %s is %dx%d, the budget is %d square" % (name, dims[0], dims[1], MAX_TEXTURE))
    # A bone object at its rest place with no turn must hold the mesh at rest:
    # the game places joints by their objects alone.
    for name, m in zip(model.joint_names(), model.inverse_binds()):
        turn = [m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]]
        if any(abs(a - b) > 1e-4 for a, b in zip(turn, [1, 0, 0, 0, 1, 0, 0, 0, 1])):
            problems.append("joint %s is turned at rest (its bone must point up, unrolled)" % name)
    return problems


# ---- What the scenes name ------------------------------------------------------

def strip_comments(text):
    """JSON with comments: // and /* */ outside strings become spaces, lines kept."""
    out, i, n, in_string = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def _objects(value):
    """Every scene object (a dict with components, or with an id and a name or parent) anywhere in a document."""
    if isinstance(value, dict):
        if isinstance(value.get("components"), dict) or (
                isinstance(value.get("id"), str) and ("name" in value or "parent" in value)):
            yield value
        for v in value.values():
            yield from _objects(v)
    elif isinstance(value, list):
        for v in value:
            yield from _objects(v)


def builtin_meshes(repo):
    path = os.path.join(repo, "src", "engine", "desktop", "Meshes.cpp")
    try:
        with open(path, encoding="utf-8") as f:
            found = re.findall(r'\badd\("(\w+)"', f.read())
        return set(found) if found else set(BUILTIN_MESHES)
    except OSError:
        return set(BUILTIN_MESHES)


def model_path(repo, mesh):
    """The file a renderer's mesh name stands for, as the game resolves it."""
    if mesh.endswith(".glb"):
        return os.path.join(repo, mesh)
    return os.path.join(repo, "content", "models", mesh + ".glb")


class Need:
    """What one scene object asks of its model."""

    def __init__(self, where, mesh, shapes, below, material):
        self.where, self.mesh, self.shapes, self.below, self.material = where, mesh, shapes, below, material


def scene_files(repo):
    root = os.path.join(repo, "content")
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(".jsonc"):
                yield os.path.join(folder, f)


def scene_needs(repo):
    """(needs, faults): every model a shipped scene draws, and the scene files that do not parse."""
    builtins = builtin_meshes(repo)
    needs, faults = [], []
    for path in scene_files(repo):
        rel = os.path.relpath(path, repo)
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.loads(strip_comments(f.read()))
        except (OSError, ValueError) as e:
            faults.append("%s: cannot be read: %s" % (rel, e))
            continue
        objects = list(_objects(doc))
        children = {}
        for o in objects:
            children.setdefault(o.get("parent"), []).append(o)

        def names_below(o):
            out, stack = set(), list(children.get(o.get("id"), [])) if o.get("id") is not None else []
            seen = set()
            while stack:
                c = stack.pop()
                if id(c) in seen:
                    continue
                seen.add(id(c))
                if isinstance(c.get("name"), str):
                    out.add(c["name"])
                if c.get("id") is not None:
                    stack.extend(children.get(c["id"], []))
            return out

        for o in objects:
            comps = o.get("components")
            if not isinstance(comps, dict):
                continue
            label = o.get("id") or o.get("name") or "?"
            for kind in ("MeshRenderer", "SkinnedMeshRenderer"):
                r = comps.get(kind)
                if not isinstance(r, dict) or not isinstance(r.get("mesh"), str) or not r["mesh"]:
                    continue
                if r["mesh"] in builtins:
                    continue
                skinned = comps.get("SkinnedMeshRenderer")
                skinned = skinned if isinstance(skinned, dict) else {}
                shapes = [s for s in skinned.get("blendShapes", []) if isinstance(s, str)]
                material = skinned.get("material") if isinstance(skinned.get("material"), str) else ""
                needs.append(Need("%s: object %s" % (rel, label), r["mesh"], shapes, names_below(o), material))
    return needs, faults


def unmet(need, model, committed=None):
    """What `model` (a fresh export) lacks of what one scene object asks, as lines.

    A bone object the scene places below the renderer is asked for when it is
    a joint of the export or of the committed file: losing a skin that the
    scene moves is the fault this catches."""
    lines = []
    targets = model.target_names()
    for shape in need.shapes:
        if shape not in targets:
            lines.append("no morph target %s (it has %s)" % (shape, targets or "none"))
    joints = set(model.joint_names())
    known = joints | set(committed.joint_names() if committed else [])
    for bone in sorted(need.below & known):
        if bone not in joints:
            lines.append("no skin joint %s" % bone if joints else "no skin (the scene moves its joint %s)" % bone)
    if need.material:
        if need.material not in model.material_names():
            lines.append("no material %s" % need.material)
        elif committed and need.material in committed.textured_materials() \
                and need.material not in model.textured_materials():
            lines.append("material %s lost its texture" % need.material)
    return lines


def lost(model, committed):
    """What a fresh export drops of the committed file: targets, joints, textures."""
    lines = []
    for t in committed.target_names():
        if t not in model.target_names():
            lines.append("no morph target %s (the committed file has it)" % t)
    for j in committed.joint_names():
        if j not in model.joint_names():
            lines.append("no skin joint %s (the committed file has it)" % j)
    for m in committed.textured_materials():
        if m not in model.textured_materials():
            lines.append("material %s has no texture (the committed file has one)" % m)
    return lines


def check_committed(repo):
    """Every committed model within the budget, every scene's model there with what it asks: fault lines."""
    faults = []
    folder = os.path.join(repo, "content", "models")
    models, total = {}, 0
    for f in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not f.endswith(".glb"):
            continue
        path = os.path.join(folder, f)
        size = os.path.getsize(path)
        try:
            models[os.path.realpath(path)] = m = Glb.read(path)
        except (OSError, GlbError) as e:
            faults.append("%s: %s" % (os.path.relpath(path, repo), e))
            continue
        faults += ["%s: %s" % (os.path.relpath(path, repo), p) for p in budget(m, size)]
    for folder_, _, files in os.walk(os.path.join(repo, "content")):
        total += sum(os.path.getsize(os.path.join(folder_, f)) for f in files)
    if total >= MAX_CONTENT_BYTES:
        faults.append("content: %d bytes, the budget is under %d" % (total, MAX_CONTENT_BYTES))
    needs, scene_faults = scene_needs(repo)
    faults += scene_faults
    for need in needs:
        path = os.path.realpath(model_path(repo, need.mesh))
        m = models.get(path)
        if m is None:
            try:
                m = models[path] = Glb.read(path)
            except (OSError, GlbError) as e:
                faults.append("%s: model %s: %s" % (need.where, need.mesh, e))
                continue
        faults += ["%s: model %s: %s" % (need.where, need.mesh, line) for line in unmet(need, m)]
    return faults


def main(argv):
    repo = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    faults = check_committed(os.path.normpath(repo))
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
