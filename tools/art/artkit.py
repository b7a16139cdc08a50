"""What the model scripts share: run inside Blender (bpy), never on its own.

A script builds each model as parts (any Blender object: meshes with their
modifiers, metaballs, curves with bevels), hands them to a Model, and the
Model turns them into what the game reads: one mesh (every modifier applied,
every transform applied, so the mesh's own space is the model's space), then
its shape keys (added after the modifiers, which Blender would otherwise
drop), optional skin weights on an armature, vertex colours and textures
(procedures evaluated on the surface, packed as images), exported as one
glTF binary.

Space: the game's, +Y up, metres. Blender is +Z up; its exporter turns
Blender's (x, y, z) into the game's (x, z, -y). E(x, y, z) gives the Blender
point of a game point, so the scripts are written in the game's terms:
E(0, 1, 2) is one metre up and two metres along the game's +z.
"""

import math
import os
import sys

import bpy
import numpy as np
from mathutils import Matrix, Vector, noise


def E(x, y, z):
    """The Blender point of the game point (x, y, z)."""
    return Vector((x, -z, y))


def G(v):
    """The game point of the Blender point v."""
    return Vector((v.x, v.z, -v.y))


def outputs():
    """The command line after '--': output .glb files, or one folder for all of a script's models."""
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


def run(models):
    """Builds the models of `models` (name -> function making a Model) that the command line asks for.

    `-- OUT.glb ...` builds the model of each file's name; `-- FOLDER` builds
    them all into it; `-- --list` prints their names."""
    args = outputs()
    if args == ["--list"]:
        for name in models:
            print("model:", name)
        return
    jobs = []
    for a in args:
        if a.endswith(".glb"):
            name = os.path.splitext(os.path.basename(a))[0]
            if name not in models:
                sys.exit("no model %s here (models: %s)" % (name, ", ".join(models)))
            jobs.append((name, a))
        else:
            jobs += [(name, os.path.join(a, name + ".glb")) for name in models]
    if not jobs:
        sys.exit("usage: blender -b --factory-startup -P SCRIPT -- OUT.glb... | FOLDER | --list")
    for name, path in jobs:
        reset()
        model = models[name]()
        model.export(path)
        print("wrote", path)


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


# ---- Materials -----------------------------------------------------------------


class Look:
    """A material: a base colour (as the exported factor, and so the game, reads
    it), roughness, metalness, optional emission, and an optional texture: a
    function from surface points (N x 3, game space) to colours (N x 3) that
    multiply the base colour, written into a `size`-square image."""

    def __init__(self, name, color, roughness=0.5, metallic=0.0, emissive=None, texture=None, size=256):
        self.name, self.color, self.roughness, self.metallic = name, color, roughness, metallic
        self.emissive, self.texture, self.size = emissive, texture, size
        self._material = None

    def material(self):
        if self._material is not None:
            try:
                self._material.name
            except ReferenceError:  # made before the last reset
                self._material = None
        if self._material is None:
            m = bpy.data.materials.new(self.name)
            m.use_nodes = True
            p = m.node_tree.nodes["Principled BSDF"]
            # The exporter writes the socket's value as the factor: the game reads it as given.
            p.inputs["Base Color"].default_value = (*self.color[:3], 1)
            p.inputs["Roughness"].default_value = self.roughness
            p.inputs["Metallic"].default_value = self.metallic
            if self.emissive:
                p.inputs["Emission"].default_value = (*self.emissive[:3], 1)
                p.inputs["Emission Strength"].default_value = 1.0
            m.diffuse_color = (*self.color[:3], 1)
            self._material = m
        return self._material


# ---- Parts ----------------------------------------------------------------------


def select_only(objs):
    bpy.ops.object.select_all(action="DESELECT")
    for o in objs:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objs[0]


def _new_object(name, data):
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def mesh_from(name, verts, faces, slots=None, looks=()):
    """A mesh object from game-space vertices and faces (lists of indices);
    `slots` gives each face's material slot, in `looks` (then pass the same
    looks to Model.add)."""
    me = bpy.data.meshes.new(name)
    me.from_pydata([E(*v) for v in verts], [], faces)
    for lk in looks:
        me.materials.append(lk.material())
    if slots:
        for poly, k in zip(me.polygons, slots):
            poly.material_index = k
    me.update()
    return _new_object(name, me)


def disc_grid(n):
    """(u, v) points of an n x n grid over the unit square mapped smoothly onto
    the unit disc, and its quads: a round sheet without a pinched middle."""
    pts = []
    for j in range(n + 1):
        for i in range(n + 1):
            u, v = -1 + 2.0 * i / n, -1 + 2.0 * j / n
            pts.append((u * math.sqrt(1 - v * v / 2), v * math.sqrt(1 - u * u / 2)))
    quads = [((j + 1) * (n + 1) + i, (j + 1) * (n + 1) + i + 1, j * (n + 1) + i + 1, j * (n + 1) + i)
             for j in range(n) for i in range(n)]
    return pts, quads


def primitive(kind, at=(0, 0, 0), size=(1, 1, 1), turn=(0, 0, 0), **options):
    """A Blender primitive ("cube", "uv_sphere", "cylinder", "cone", "torus", "ico_sphere",
    "grid", "circle", "plane") placed in game space: `at` its centre, `size` scaling its
    game x, y, z, `turn` degrees about the game's x, y, z (applied x, then y, then z)."""
    getattr(bpy.ops.mesh, "primitive_%s_add" % kind)(**options)
    obj = bpy.context.active_object
    # Primitives are made along Blender's Z: the game's y.
    obj.scale = (size[0], size[2], size[1])
    obj.rotation_mode = "XYZ"
    rx, ry, rz = (math.radians(a) for a in turn)
    # A turn about the game's x is about Blender's x; about the game's y, Blender's z;
    # about the game's z, Blender's -y.
    r = Matrix.Rotation(-rz, 4, "Y") @ Matrix.Rotation(ry, 4, "Z") @ Matrix.Rotation(rx, 4, "X")
    obj.matrix_world = Matrix.Translation(E(*at)) @ r @ Matrix.Diagonal((*obj.scale, 1))
    return obj


def modifier(obj, kind, **settings):
    m = obj.modifiers.new(kind.lower(), kind)
    for k, v in settings.items():
        setattr(m, k, v)
    return m


def subdivide(obj, levels=2):
    return modifier(obj, "SUBSURF", levels=levels, render_levels=levels)


def bevel(obj, width, segments=2):
    return modifier(obj, "BEVEL", width=width, segments=segments, limit_method="ANGLE")


def lumpy(obj, strength, scale=0.5, seed=1):
    """Noise displacement along the normals: organic unevenness, the same every run.
    (A curve or metaball becomes a mesh first, as only meshes take it.)"""
    if obj.type != "MESH":
        obj = to_mesh(obj)
    tex = bpy.data.textures.new("%s-noise" % obj.name, "CLOUDS")
    tex.noise_scale = scale
    tex.noise_depth = 2
    m = modifier(obj, "DISPLACE", texture=tex, strength=strength, mid_level=0.5)
    m.texture_coords = "GLOBAL"
    return obj


def tube(name, points, radius, resolution=6, bevel_resolution=3, radii=None, cyclic=False):
    """A bevelled curve through game-space points: vessels, bowels, tubing, handles."""
    data = bpy.data.curves.new(name, "CURVE")
    data.dimensions = "3D"
    data.resolution_u = resolution
    data.bevel_depth = radius
    data.bevel_resolution = bevel_resolution
    data.use_fill_caps = True
    spline = data.splines.new("BEZIER")
    spline.bezier_points.add(len(points) - 1)
    for i, p in enumerate(points):
        bp = spline.bezier_points[i]
        bp.co = E(*p)
        bp.handle_left_type = bp.handle_right_type = "AUTO"
        if radii:
            bp.radius = radii[i]
    spline.use_cyclic_u = cyclic
    return _new_object(name, data)


def blob(name, balls, resolution=0.05, threshold=0.1):
    """A metaball surface from (game centre, game half-sizes (x, y, z)) ellipsoids:
    alone, each shows about that size; near each other they flow together."""
    data = bpy.data.metaballs.new(name)
    data.resolution = resolution
    data.render_resolution = resolution
    data.threshold = threshold
    # A lone ball's surface lies where its field falls to the threshold:
    # (1 - (d/R)^2)^3 = threshold.
    reach = math.sqrt(1.0 - threshold ** (1.0 / 3.0))
    for at, half in balls:
        e = data.elements.new()
        e.co = E(*at)
        e.type = "ELLIPSOID"
        e.radius = 1.0 / reach
        e.size_x, e.size_y, e.size_z = half[0], half[2], half[1]
    return _new_object(name, data)


def skinned_skeleton(name, verts, edges, radii, levels=2):
    """A mesh grown by Blender's skin modifier round a skeleton of game-space
    vertices joined by edges, each vertex with its (x, z) radius; smoothed."""
    me = bpy.data.meshes.new(name)
    me.from_pydata([E(*v) for v in verts], edges, [])
    me.update()
    obj = _new_object(name, me)
    obj.modifiers.new("skin", "SKIN")
    for i, r in enumerate(radii):
        obj.data.skin_vertices[0].data[i].radius = r
    obj.data.skin_vertices[0].data[0].use_root = True
    subdivide(obj, levels)
    return obj


def to_mesh(obj):
    """The object as a mesh with every modifier applied and its transform in its vertices."""
    select_only([obj])
    if obj.type != "MESH" or obj.modifiers:
        bpy.ops.object.convert(target="MESH")
        obj = bpy.context.active_object
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    return obj


# ---- The model -------------------------------------------------------------------


class Model:
    """One exported model: parts in looks, then shapes, bones and colours."""

    def __init__(self, name):
        self.name = name
        self.parts = []  # (object, part name, look)
        self.shapes = []  # (target name, function(game point, part name) -> game offset or None)
        self.joints = []  # (joint name, parent name or None, game rest point)
        self.weigh = None
        self.shade = 0.0
        self.smooth_angle = 50.0

    def add(self, obj, look, part=None, more=()):
        """A part of the model in that look; `part` names it for shapes and weights (default: the look's name).
        `more` are looks for the object's further material slots (a solidify's inside, say)."""
        slots = [look] + list(more)
        if obj.type == "MESH" and len(obj.data.materials) != len(slots):
            obj.data.materials.clear()
            for lk in slots:
                obj.data.materials.append(lk.material())
        obj = to_mesh(obj)
        self.parts.append((obj, part or look.name, slots))
        return obj

    def shape(self, name, offset):
        """A morph target: offset(p, part) is each vertex's move (game space), None or zero for none."""
        self.shapes.append((name, offset))

    def skeleton(self, joints, weigh):
        """Joints as (name, parent, game rest point); weigh(p, part) -> {joint: weight} for each vertex."""
        self.joints, self.weigh = joints, weigh

    def _join(self):
        objs = []
        for obj, part, slots in self.parts:
            if len(obj.data.materials) != len(slots):
                obj.data.materials.clear()
                for lk in slots:
                    obj.data.materials.append(lk.material())
            group = obj.vertex_groups.new(name="part:" + part)
            group.add(list(range(len(obj.data.vertices))), 1.0, "REPLACE")
            objs.append(obj)
        select_only(objs)
        if len(objs) > 1:
            bpy.ops.object.join()
        obj = bpy.context.active_object
        obj.name = obj.data.name = self.name
        # One set of vertices where parts meet at the same place with the same look.
        bpy.ops.object.mode_set(mode="EDIT")
        bpy.ops.mesh.select_all(action="SELECT")
        bpy.ops.mesh.normals_make_consistent(inside=False)
        bpy.ops.object.mode_set(mode="OBJECT")
        obj.data.use_auto_smooth = True
        obj.data.auto_smooth_angle = math.radians(self.smooth_angle)
        for poly in obj.data.polygons:
            poly.use_smooth = True
        return obj

    def _parts_of(self, obj):
        names = {g.index: g.name[5:] for g in obj.vertex_groups if g.name.startswith("part:")}
        part = []
        for v in obj.data.vertices:
            found = [names[g.group] for g in v.groups if g.group in names and g.weight > 0.5]
            part.append(found[0] if found else "")
        return part

    def _add_shapes(self, obj, part):
        if not self.shapes:
            return
        obj.shape_key_add(name="Basis", from_mix=False)
        for name, offset in self.shapes:
            key = obj.shape_key_add(name=name, from_mix=False)
            for i, v in enumerate(obj.data.vertices):
                d = offset(G(v.co), part[i])
                if d is not None:
                    key.data[i].co = v.co + E(*d)

    def _add_skin(self, obj, part):
        if not self.joints:
            return None
        data = bpy.data.armatures.new(self.name + "-rig")
        rig = _new_object(self.name + "-rig", data)
        select_only([rig])
        bpy.ops.object.mode_set(mode="EDIT")
        bones = {}
        for name, parent, at in self.joints:
            b = data.edit_bones.new(name)
            # Pointing up (Blender's +Z) unrolled: the exporter's joint is then
            # unturned, as the game places joints by position alone.
            b.head = E(*at)
            b.tail = E(*at) + Vector((0, 0, 0.01))
            b.roll = 0
            if parent:
                b.parent = bones[parent]
            bones[name] = b
        bpy.ops.object.mode_set(mode="OBJECT")
        groups = {name: obj.vertex_groups.new(name=name) for name, _, _ in self.joints}
        for i, v in enumerate(obj.data.vertices):
            w = self.weigh(G(v.co), part[i])
            total = sum(w.values())
            # The four strongest, adding up to one, as the game reads four.
            strongest = sorted(w.items(), key=lambda kv: -kv[1])[:4]
            total = sum(x for _, x in strongest) or 1.0
            for name, x in strongest:
                if x > 0:
                    groups[name].add([i], x / total, "REPLACE")
        obj.parent = rig
        m = obj.modifiers.new("rig", "ARMATURE")
        m.object = rig
        return rig

    def _vertex_colours(self, obj):
        """Crevices darkened by Blender's dirt colours, `shade` of the way (0: none)."""
        if self.shade <= 0:
            return
        attr = obj.data.color_attributes.new("Col", "BYTE_COLOR", "CORNER")
        obj.data.color_attributes.active_color = attr
        obj.data.color_attributes.render_color_index = obj.data.color_attributes.find("Col")
        select_only([obj])
        bpy.ops.object.mode_set(mode="VERTEX_PAINT")
        bpy.ops.paint.vertex_color_dirt(blur_strength=1.0, blur_iterations=2, clean_angle=math.pi,
                                        dirt_angle=0.0, dirt_only=False)
        bpy.ops.object.mode_set(mode="OBJECT")
        for c in attr.data:
            r, g, b, a = c.color
            c.color = tuple(1.0 - self.shade * (1.0 - x) for x in (r, g, b)) + (1.0,)

    def _bake_textures(self, obj):
        """Each textured look's procedure, evaluated where each texel lies on the
        surface and written into an image packed into the file. (Done here and
        not by Cycles' bake, which writes nothing in a background Blender 3.4.)"""
        looks = []
        for _, _, slots in self.parts:
            for look in slots:
                if look.texture and look not in looks:
                    looks.append(look)
        if not looks:
            return
        box_uvs(obj)
        me = obj.data
        me.calc_loop_triangles()
        uv = np.empty(len(me.loops) * 2)
        me.uv_layers.active.data.foreach_get("uv", uv)
        uv = uv.reshape(-1, 2)
        co = np.empty(len(me.vertices) * 3)
        me.vertices.foreach_get("co", co)
        co = co.reshape(-1, 3)
        slots = [s.material for s in obj.material_slots]
        for look in looks:
            size = look.size
            index = slots.index(look.material())
            texel_index, points = [], []
            for tri in me.loop_triangles:
                if tri.material_index != index:
                    continue
                t = uv[list(tri.loops)] * size - 0.5
                p = co[list(tri.vertices)]
                lo = np.floor(t.min(axis=0)).astype(int) - 1
                hi = np.ceil(t.max(axis=0)).astype(int) + 1
                xs, ys = np.meshgrid(np.arange(lo[0], hi[0] + 1), np.arange(lo[1], hi[1] + 1))
                q = np.stack([xs.ravel(), ys.ravel()], axis=1).astype(float)
                a, b, c = t
                m = np.array([[b[0] - a[0], c[0] - a[0]], [b[1] - a[1], c[1] - a[1]]])
                if abs(np.linalg.det(m)) < 1e-12:
                    continue
                wb, wc = np.linalg.solve(m, (q - a).T)
                wa = 1 - wb - wc
                # Texels up to a texel outside the triangle too, so seams do not show the background.
                reach = 1.5 / max(1.0, np.abs(m).max())
                inside = (wa > -reach) & (wb > -reach) & (wc > -reach)
                qi = q[inside].astype(int)
                ok = (qi[:, 0] >= 0) & (qi[:, 0] < size) & (qi[:, 1] >= 0) & (qi[:, 1] < size)
                w = np.stack([wa[inside], wb[inside], wc[inside]], axis=1)[ok]
                texel_index.append(qi[ok, 1] * size + qi[ok, 0])
                points.append(w @ p)
            pixels = np.ones((size * size, 4))
            if points:
                where = np.concatenate(texel_index)
                blender_points = np.concatenate(points)
                game = np.stack([blender_points[:, 0], blender_points[:, 2], -blender_points[:, 1]], axis=1)
                pixels[where, :3] = np.clip(look.texture(game), 0.0, 1.0)
            image = bpy.data.images.new("%s-%s" % (self.name, look.name), size, size)
            image.pixels.foreach_set(pixels.astype(np.float32).ravel())
            image.file_format = "PNG"
            image.pack()
            m = look.material()
            nodes, links = m.node_tree.nodes, m.node_tree.links
            target = nodes.new("ShaderNodeTexImage")
            target.image = image
            p = nodes["Principled BSDF"]
            mix = nodes.new("ShaderNodeMix")
            mix.data_type = "RGBA"
            mix.blend_type = "MULTIPLY"
            mix.inputs[0].default_value = 1.0
            links.new(target.outputs["Color"], mix.inputs[6])
            mix.inputs[7].default_value = (*look.color[:3], 1)
            links.new(mix.outputs[2], p.inputs["Base Color"])

    def export(self, path):
        obj = self._join()
        part = self._parts_of(obj)
        self._vertex_colours(obj)
        self._bake_textures(obj)
        self._add_shapes(obj, part)
        rig = self._add_skin(obj, part)
        for g in [g for g in obj.vertex_groups if g.name.startswith("part:")]:
            obj.vertex_groups.remove(g)
        select_only([obj] + ([rig] if rig else []))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        bpy.ops.export_scene.gltf(
            filepath=path, export_format="GLB", use_selection=True, export_apply=False, export_yup=True,
            export_texcoords=True, export_normals=True, export_colors=True, export_materials="EXPORT",
            export_image_format="AUTO", export_morph=True, export_morph_normal=True, export_skins=True,
            export_all_influences=False, export_animations=False, export_cameras=False, export_lights=False,
            export_extras=False)


def box_uvs(obj):
    """Texture coordinates from the surface alone: each face is projected along
    the axis its normal is closest to, into one of six cells of the picture
    (one for each of +-x, +-y, +-z), spread over the model's extent. The
    textures are procedures of the surface point, so faces sharing a place in
    a cell take nearly the same colour. (Blender's own unwraps pack their
    islands differently from run to run; these are the same every time.)"""
    me = obj.data
    if not me.uv_layers:
        me.uv_layers.new(name="UVMap")
    co = np.empty(len(me.vertices) * 3)
    me.vertices.foreach_get("co", co)
    co = co.reshape(-1, 3)
    lo, hi = co.min(axis=0), co.max(axis=0)
    span = np.maximum(hi - lo, 1e-9)
    normals = np.empty(len(me.polygons) * 3)
    me.polygons.foreach_get("normal", normals)
    normals = normals.reshape(-1, 3)
    counts = np.empty(len(me.polygons), dtype=np.int64)
    me.polygons.foreach_get("loop_total", counts)
    loop_vertex = np.empty(len(me.loops), dtype=np.int64)
    me.loops.foreach_get("vertex_index", loop_vertex)
    axis = np.abs(normals).argmax(axis=1)
    positive = normals[np.arange(len(axis)), axis] >= 0
    face_of_loop = np.repeat(np.arange(len(me.polygons)), counts)
    a = axis[face_of_loop]
    cell = a * 2 + (~positive[face_of_loop]).astype(np.int64)
    p = (co[loop_vertex] - lo) / span
    # The two coordinates across each axis.
    u = np.where(a == 0, p[:, 1], p[:, 0])
    v = np.where(a == 2, p[:, 1], p[:, 2])
    margin = 0.02
    u = (cell % 3 + margin + (1 - 2 * margin) * u) / 3.0
    v = (cell // 3 + margin + (1 - 2 * margin) * v) / 2.0
    uv = np.stack([u, v], axis=1).astype(np.float32)
    me.uv_layers.active.data.foreach_set("uv", uv.ravel())


# ---- Procedural textures ------------------------------------------------------------
# Each maker returns a function from game points (N x 3) to colours (N x 3)
# that multiply the look's base colour: near white, darker where it matters.


def _hash(ix, iy, iz, seed):
    h = (ix * 374761393 + iy * 668265263 + iz * 2147483647 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / float(0xFFFFFFFF)


def value_noise(p, scale, seed=0):
    """Smooth lattice noise in 0..1 at points p (N x 3), the same every run."""
    q = np.asarray(p, dtype=float) * scale
    i = np.floor(q).astype(np.int64)
    f = q - i
    f = f * f * (3 - 2 * f)
    out = np.zeros(len(q))
    for dx in (0, 1):
        for dy in (0, 1):
            for dz in (0, 1):
                w = (f[:, 0] if dx else 1 - f[:, 0]) * (f[:, 1] if dy else 1 - f[:, 1]) * (f[:, 2] if dz else 1 - f[:, 2])
                out += w * _hash(i[:, 0] + dx, i[:, 1] + dy, i[:, 2] + dz, seed)
    return out


def fractal(p, scale, octaves=4, seed=0):
    total, amp, norm = np.zeros(len(p)), 1.0, 0.0
    for k in range(octaves):
        total += amp * value_noise(p, scale * 2 ** k, seed + k)
        norm += amp
        amp *= 0.5
    return total / norm


def _between(t, dark, light):
    t = np.clip(t, 0.0, 1.0)[:, None]
    return np.asarray(dark)[None, :] * (1 - t) + np.asarray(light)[None, :] * t


def mottled(scale, dark, light=(1.0, 1.0, 1.0), octaves=4, seed=0):
    """Soft blotches between `dark` and `light`."""
    return lambda p: _between((fractal(p, scale, octaves, seed) - 0.3) / 0.4, dark, light)


def lobed(scale, edge, light=(1.0, 1.0, 1.0), seed=0):
    """A net of darker lines round paler patches (lobules, alveoli, fat)."""
    def make(p):
        n = fractal(p, scale, 3, seed)
        ridge = np.abs(n - 0.5) * 2  # 0 along the net's lines
        return _between(ridge / 0.25, edge, light)
    return make


def veined(scale, vein, light=(1.0, 1.0, 1.0), base=None, seed=0):
    """Thin branching vessels over a mottled ground."""
    def make(p):
        n = fractal(p, scale, 4, seed)
        lines = np.abs(n - 0.5) * 2
        ground = base(p) if base else np.ones((len(p), 3))
        k = np.clip(1 - lines / 0.06, 0, 1)[:, None]
        return ground * (1 - k) + np.asarray(vein)[None, :] * k
    return make


def brushed(scale, dark, light=(1.0, 1.0, 1.0), axis=2):
    """Fine streaks along one game axis: brushed steel."""
    def make(p):
        q = np.asarray(p, dtype=float).copy()
        q[:, axis] *= 0.02
        return _between(fractal(q, scale, 2), dark, light)
    return make


def smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0) if b != a else float(x >= a)
    return t * t * (3 - 2 * t)


def wobble(p, scale=4.0, seed=0.0):
    """A smooth pseudo-random number in -1..1 at a game point, the same every run."""
    return noise.noise(Vector((p[0] * scale + seed, p[1] * scale, p[2] * scale)))
