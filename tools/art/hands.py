"""The doctor's gloved hands, skinned to a wrist, a palm and three bones a finger.

    blender -b --factory-startup -P tools/art/hands.py -- OUT.glb | FOLDER

In the hand's own space, in metres, as the window draws its hands: the palm's
middle at the origin, fingers along +z, the back of the hand up (+y, palm
down), the thumb on -x for the right hand (+x for the left, its mirror).
The joints rest unturned at these places; a bone object named like a joint
below the model's object moves what that joint carries.

    Wrist                      (0, 0, -0.06)   the glove's cuff and the heel of the hand
      Palm                     (0, 0, -0.01)   the palm
        Thumb1, Thumb2, Thumb3 its base in the palm, its middle, its last bone
        Index1..3, Middle1..3, Ring1..3, Little1..3
                               each finger from its knuckle (z = 0.045) outwards
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import Look, Model, bevel, mottled, primitive, run, skinned_skeleton, smoothstep, subdivide  # noqa: E402

GLOVE = Look("Glove", (0.88, 0.92, 0.95), roughness=0.45, texture=mottled(200.0, (0.93, 0.95, 0.97)))
CUFF = Look("Cuff", (0.8, 0.86, 0.9), roughness=0.5)

# Each finger: knuckle (right hand), the lengths of its three bones, and its radius at the knuckle.
FINGERS = {
    "Index": ((-0.029, 0.0, 0.045), (0.042, 0.025, 0.02), 0.0088),
    "Middle": ((-0.0095, 0.001, 0.048), (0.046, 0.029, 0.022), 0.009),
    "Ring": ((0.0095, 0.0, 0.046), (0.043, 0.027, 0.021), 0.0085),
    "Little": ((0.028, -0.002, 0.04), (0.033, 0.02, 0.018), 0.0075),
}
# The thumb's joints, from its base in the palm, and its tip.
THUMB = ((-0.028, -0.006, -0.024), (-0.05, -0.012, -0.002), (-0.067, -0.016, 0.02), (-0.077, -0.018, 0.038))
WRIST, PALM = (0, 0, -0.06), (0, 0, -0.01)


def chains(side):
    """Each digit's joint places and tip, mirrored to the left hand when side is -1."""
    out = {}
    for name, (knuckle, lengths, _) in FINGERS.items():
        pts = [knuckle]
        for length in lengths:
            x, y, z = pts[-1]
            pts.append((x, y - 0.0015, z + length))
        out[name] = pts
    out["Thumb"] = list(THUMB)
    return {n: [(side * x, y, z) for x, y, z in pts] for n, pts in out.items()}


def along(p, pts):
    """Where along a chain of points p lies: the index of the nearest segment and how far along it (0..1)."""
    best = (1e9, 0, 0.0)
    for k in range(len(pts) - 1):
        a, b = pts[k], pts[k + 1]
        ab = [b[i] - a[i] for i in range(3)]
        ap = [p[i] - a[i] for i in range(3)]
        ll = sum(c * c for c in ab) or 1e-12
        t = max(-0.5 if k == 0 else 0.0, min(1.0, sum(ap[i] * ab[i] for i in range(3)) / ll))
        q = [a[i] + ab[i] * t for i in range(3)]
        d = sum((p[i] - q[i]) ** 2 for i in range(3))
        if d < best[0]:
            best = (d, k, t)
    return best[1], best[2]


def glove(side, name):
    m = Model(name)
    digits = chains(side)
    palm = primitive("cube", at=(0, 0.0, -0.005), size=(0.043, 0.014, 0.05))
    subdivide(palm, 3)
    m.add(palm, GLOVE, "palm")
    heel = primitive("uv_sphere", at=(side * -0.018, -0.008, -0.035), size=(0.022, 0.012, 0.025), segments=16,
                     ring_count=8)
    m.add(heel, GLOVE, "palm")
    wrist = primitive("cylinder", at=(0, 0, -0.08), size=(0.034, 0.03, 0.024), turn=(90, 0, 0), vertices=20)
    bevel(wrist, 0.006, 3)
    m.add(wrist, CUFF, "wrist")
    for digit, pts in digits.items():
        base = FINGERS[digit][2] if digit in FINGERS else 0.011
        # Each digit starts inside the palm and is grown round its bones by the skin modifier.
        start = (pts[0][0] * 0.9, pts[0][1], pts[0][2] - (0.02 if digit != "Thumb" else 0.0))
        verts = [start] + pts
        edges = [(k, k + 1) for k in range(len(verts) - 1)]
        taper = [1.0, 1.0, 0.92, 0.85, 0.72]
        radii = [(base * t, base * t * 0.9) for t in taper[:len(verts)]]
        m.add(skinned_skeleton(digit, verts, edges, radii, levels=1), GLOVE, digit)

    joints = [("Wrist", None, WRIST), ("Palm", "Wrist", PALM)]
    for digit, pts in digits.items():
        parent = "Palm"
        for k in range(3):
            joints.append(("%s%d" % (digit, k + 1), parent, pts[k]))
            parent = "%s%d" % (digit, k + 1)

    def weigh(p, part):
        if part == "wrist":
            return {"Wrist": 1.0}
        if part == "palm":
            t = smoothstep(-0.05, -0.025, p.z)
            return {"Wrist": 1.0 - t, "Palm": t}
        pts = digits[part]
        k, t = along((p.x, p.y, p.z), pts)
        bones = ["Palm"] + ["%s%d" % (part, i + 1) for i in range(3)]
        w = {}
        # Bone k+1 carries its segment; near each end it shares with its neighbour.
        here = bones[k + 1]
        if t < 0:
            w = {"Palm": min(1.0, -t * 2), here: 1.0 - min(1.0, -t * 2)}
        elif t < 0.2:
            s = 0.5 + 0.5 * t / 0.2
            w = {bones[k]: 1 - s, here: s}
        elif t > 0.8 and k + 2 < len(bones):
            s = 0.5 + 0.5 * (1 - t) / 0.2
            w = {here: s, bones[k + 2]: 1 - s}
        else:
            w = {here: 1.0}
        return w

    m.skeleton(joints, weigh)
    m.smooth_angle = 180
    return m


def glove_right():
    return glove(1, "glove_right")


def glove_left():
    return glove(-1, "glove_left")


run({"glove_right": glove_right, "glove_left": glove_left})
