"""Renders exported models with Cycles, to look at them: one picture per model,
at rest and then with each morph target at full weight, side by side.

    blender -b --factory-startup -P tools/art/preview.py -- OUTDIR [--view iso|top|front|side] MODEL.glb[+MORE.glb]...

Models joined by + are shown together, each state setting the targets of that name in all.

The pictures are for looking, not for the repository.
"""

import math
import os
import sys

import bpy
import numpy

# The glTF importer of Blender 3.4 still names numpy.bool, which newer numpy dropped.
if not hasattr(numpy, "bool"):
    numpy.bool = bool
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
out_dir, view, files = args[0], "iso", []
rest = iter(args[1:])
for a in rest:
    if a == "--view":
        view = next(rest)
    else:
        files.append(a)
os.makedirs(out_dir, exist_ok=True)

# Game directions (x, y, z) seen from: Blender's (x, -z, y).
VIEWS = {"iso": (0.9, 0.8, 1.1), "top": (0.0, 1.0, 0.0001), "chest": (0.5, 1.0, -0.6), "front": (0.0, 0.15, 1.0), "side": (1.0, 0.2, 0.0),
         "back": (0.4, 0.5, -1.0), "under": (0.3, -1.0, 0.4)}


def render(path, glb):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    for one in glb.split("+"):
        bpy.ops.import_scene.gltf(filepath=one)
    meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.samples = 12
    scene.cycles.use_denoising = False
    scene.render.resolution_x, scene.render.resolution_y = 420, 320
    scene.render.film_transparent = False
    world = bpy.data.worlds.new("w")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.35, 0.37, 0.4, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.9
    scene.world = world
    pts = [o.matrix_world @ Vector(c) for o in meshes for c in o.bound_box]
    lo = Vector([min(p[i] for p in pts) for i in range(3)])
    hi = Vector([max(p[i] for p in pts) for i in range(3)])
    centre, radius = (lo + hi) / 2, max((hi - lo).length / 2, 1e-3)
    d = Vector(VIEWS[view])
    d = Vector((d[0], -d[2], d[1])).normalized()
    cam_data = bpy.data.cameras.new("cam")
    cam_data.lens = 50
    cam = bpy.data.objects.new("cam", cam_data)
    scene.collection.objects.link(cam)
    cam.location = centre + d * radius * 3.2
    cam.rotation_euler = (centre - cam.location).to_track_quat("-Z", "Y").to_euler()
    cam_data.clip_start, cam_data.clip_end = radius * 0.05, radius * 20
    scene.camera = cam
    sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
    sun.data.energy = 3.0
    sun.rotation_euler = (math.radians(40), math.radians(-20), math.radians(30))
    scene.collection.objects.link(sun)
    keys = []
    for o in meshes:
        if o.data.shape_keys:
            keys += [k.name for k in o.data.shape_keys.key_blocks[1:] if k.name not in keys]
    states = [None] + keys
    shots = []
    for i, state in enumerate(states):
        for o in meshes:
            if o.data.shape_keys:
                for k in o.data.shape_keys.key_blocks[1:]:
                    k.value = 1.0 if k.name == state else 0.0
        shot = "%s.%d.png" % (path, i)
        scene.render.filepath = shot
        bpy.ops.render.render(write_still=True)
        shots.append(shot)
    # Side by side in one picture.
    imgs = [bpy.data.images.load(s) for s in shots]
    w, h = imgs[0].size
    sheet = bpy.data.images.new("sheet", w * len(imgs), h)
    px = [0.0] * (w * len(imgs) * h * 4)
    for k, img in enumerate(imgs):
        data = list(img.pixels)
        for y in range(h):
            row = data[y * w * 4:(y + 1) * w * 4]
            start = (y * w * len(imgs) + k * w) * 4
            px[start:start + w * 4] = row
    sheet.pixels = px
    sheet.filepath_raw = path + ".png"
    sheet.file_format = "PNG"
    sheet.save()
    for s in shots:
        os.remove(s)
    print("preview", path + ".png", "states:", ["rest"] + keys)


for f in files:
    render(os.path.join(out_dir, os.path.splitext(os.path.basename(f.split("+")[0]))[0] + "-" + view), f)
