#!/usr/bin/env python3
"""Builds the game's models as binary glTF 2.0 files (.glb) from code, so no model comes from
elsewhere: buses, wheels, people, cars, trees, street lamps and bus stops.

    python3 tools/gen_models/gen_models.py [OUTDIR]        writes OUTDIR/*.glb (default content/models)
    python3 tools/gen_models/gen_models.py --check DIR     exits 1 when DIR differs from what it would write

Coordinates are the game's own: metres, +x right, +y up, +z forward (the front of a bus, the way a
person faces), origin on the ground under the model's middle. Triangles wind so that the cross
product of their edges points out of the surface.

Materials carry what the game's renderer needs in "extras": "slot" N takes the scene's N-th
material of the model renderer instead of the colour here (a livery, a shirt), "texture" names one
of the generated textures (texture coordinates are in repeats of it), "unlit" draws it glowing.
Animations move whole parts: "walk" is a loop played while a person walks, "open" plays forward as
the bus doors open and back as they close."""
import json
import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models")


# ----- geometry ----------------------------------------------------------------------------------

class Geo:
    """One primitive's triangles: positions, normals, texture coordinates."""

    def __init__(self):
        self.p, self.n, self.uv, self.idx = [], [], [], []

    def vert(self, p, n, uv=(0.0, 0.0)):
        self.p.append(tuple(float(v) for v in p))
        ln = math.sqrt(sum(c * c for c in n)) or 1.0
        self.n.append(tuple(c / ln for c in n))
        self.uv.append((float(uv[0]), float(uv[1])))
        return len(self.p) - 1

    def tri(self, a, b, c):
        self.idx += [a, b, c]

    def quad(self, a, b, c, d):
        self.tri(a, b, c)
        self.tri(a, c, d)

    def extend(self, other):
        base = len(self.p)
        self.p += other.p
        self.n += other.n
        self.uv += other.uv
        self.idx += [i + base for i in other.idx]
        return self


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def rounded_box(lo, hi, radius, seg=3, uv=None):
    """A box from corner lo to hi with edges rounded by radius: a subdivided cube whose points are
    pulled onto the rounded surface. uv(point, normal) gives each vertex's texture coordinate."""
    g = Geo()
    r = [min(radius, (hi[k] - lo[k]) / 2 - 1e-4) for k in range(3)]
    inner_lo = [lo[k] + r[k] for k in range(3)]
    inner_hi = [hi[k] - r[k] for k in range(3)]
    # Grid lines along each axis: the flat middle once, each rounded end in seg steps.
    def ticks(k):
        t = [lo[k]]
        for i in range(1, seg + 1):
            a = (math.pi / 2) * i / seg
            t.append(inner_lo[k] - r[k] * math.cos(a))
        for i in range(0, seg + 1):
            a = (math.pi / 2) * i / seg
            t.append(inner_hi[k] + r[k] * math.sin(a))
        return sorted(set(round(v, 6) for v in t))
    T = [ticks(0), ticks(1), ticks(2)]

    def place(q):
        c = [min(max(q[k], inner_lo[k]), inner_hi[k]) for k in range(3)]
        d = [(q[k] - c[k]) / r[k] if r[k] > 0 else 0.0 for k in range(3)]
        ln = math.sqrt(sum(v * v for v in d))
        if ln < 1e-9:
            return None
        d = [v / ln for v in d]
        p = [c[k] + d[k] * r[k] for k in range(3)]
        return p, d

    for axis in range(3):
        for side in (-1, 1):
            u_ax, v_ax = [(1, 2), (2, 0), (0, 1)][axis]
            if side < 0:
                u_ax, v_ax = v_ax, u_ax
            U, V = T[u_ax], T[v_ax]
            rows = []
            for vv in V:
                row = []
                for uu in U:
                    q = [0.0, 0.0, 0.0]
                    q[axis] = hi[axis] if side > 0 else lo[axis]
                    q[u_ax] = uu
                    q[v_ax] = vv
                    placed = place(q)
                    if placed is None:
                        n = [0.0, 0.0, 0.0]
                        n[axis] = side
                        p = q
                    else:
                        p, n = placed
                    row.append(g.vert(p, n, uv(p, n) if uv else (0, 0)))
                rows.append(row)
            for j in range(len(V) - 1):
                for i in range(len(U) - 1):
                    g.quad(rows[j][i], rows[j][i + 1], rows[j + 1][i + 1], rows[j + 1][i])
    return g


def box(lo, hi, uv=None):
    """A plain box from corner lo to hi; without uv each face takes the texture once."""
    g = Geo()
    for axis in range(3):
        for side in (-1, 1):
            u_ax, v_ax = [(1, 2), (2, 0), (0, 1)][axis]
            if side < 0:
                u_ax, v_ax = v_ax, u_ax
            n = [0.0, 0.0, 0.0]
            n[axis] = side
            idx = []
            for cu, cv in ((0, 0), (1, 0), (1, 1), (0, 1)):
                p = [0.0, 0.0, 0.0]
                p[axis] = hi[axis] if side > 0 else lo[axis]
                p[u_ax] = hi[u_ax] if cu else lo[u_ax]
                p[v_ax] = hi[v_ax] if cv else lo[v_ax]
                idx.append(g.vert(p, n, uv(p, n) if uv else (cu, cv)))
            g.quad(*idx)
    return g


def quad_panel(center, u, v, normal, uv_corners=((0, 0), (1, 0), (1, 1), (0, 1))):
    """A flat rectangle: centre, half-extent vectors u and v, facing normal."""
    g = Geo()
    pts = [tuple(center[k] + su * u[k] + sv * v[k] for k in range(3)) for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    idx = [g.vert(p, normal, uv_corners[i]) for i, p in enumerate(pts)]
    if dot(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])), normal) < 0:
        idx = idx[::-1]
    g.quad(*idx)
    return g


def lathe(profile, seg=16, axis="y", center=(0, 0, 0), uv=None):
    """A surface of revolution: profile of (radius, height) from one end to the other."""
    g = Geo()
    rings = []
    for j, (rad, h) in enumerate(profile):
        # The normal in the profile's plane, from the neighbouring points.
        a = profile[max(j - 1, 0)]
        b = profile[min(j + 1, len(profile) - 1)]
        dr, dh = b[0] - a[0], b[1] - a[1]
        nr, nh = dh, -dr
        ring = []
        for i in range(seg + 1):
            t = 2 * math.pi * i / seg
            c, s = math.cos(t), math.sin(t)
            if axis == "y":
                p = (center[0] + rad * c, center[1] + h, center[2] + rad * s)
                n = (nr * c, nh, nr * s)
            else:  # x: the wheel's axle
                p = (center[0] + h, center[1] + rad * c, center[2] + rad * s)
                n = (nh, nr * c, nr * s)
            ring.append(g.vert(p, n, uv(i / seg, j / max(len(profile) - 1, 1)) if uv else (i / seg, j / max(len(profile) - 1, 1))))
        rings.append(ring)
    for j in range(len(rings) - 1):
        for i in range(seg):
            a, b, c, d = rings[j][i], rings[j][i + 1], rings[j + 1][i + 1], rings[j + 1][i]
            pa, pb, pd = g.p[a], g.p[b], g.p[d]
            nrm = cross(sub(pb, pa), sub(pd, pa))
            if dot(nrm, g.n[a]) < 0 or (abs(nrm[0]) + abs(nrm[1]) + abs(nrm[2]) < 1e-12 and dot(cross(sub(g.p[c], pa), sub(pd, pa)), g.n[a]) > 0):
                g.tri(a, d, c)
                g.tri(a, c, b)
            else:
                g.tri(a, b, c)
                g.tri(a, c, d)
    return g


def disc(center, radius, normal_axis, sign, seg=16, uv_scale=None):
    """A flat disc facing along +-axis ("x" or "y"), its texture spread across it once."""
    g = Geo()
    n = (sign, 0, 0) if normal_axis == "x" else (0, sign, 0)
    mid = g.vert(center, n, (0.5, 0.5))
    ring = []
    for i in range(seg + 1):
        t = 2 * math.pi * i / seg
        c, s = math.cos(t), math.sin(t)
        if normal_axis == "x":
            p = (center[0], center[1] + radius * c, center[2] + radius * s)
        else:
            p = (center[0] + radius * c, center[1], center[2] + radius * s)
        ring.append(g.vert(p, n, (0.5 + 0.5 * c, 0.5 + 0.5 * s)))
    for i in range(seg):
        a, b = ring[i], ring[i + 1]
        if dot(cross(sub(g.p[a], g.p[mid]), sub(g.p[b], g.p[mid])), n) > 0:
            g.tri(mid, a, b)
        else:
            g.tri(mid, b, a)
    return g


def sphere(center, radius, rings=6, seg=10, squash=(1, 1, 1)):
    prof = []
    for j in range(rings + 1):
        a = -math.pi / 2 + math.pi * j / rings
        prof.append((radius * math.cos(a), radius * math.sin(a)))
    g = lathe(prof, seg, "y", (0, 0, 0))
    g.p = [(center[0] + p[0] * squash[0], center[1] + p[1] * squash[1], center[2] + p[2] * squash[2]) for p in g.p]
    g.n = [(n[0] / squash[0], n[1] / squash[1], n[2] / squash[2]) for n in g.n]
    g.n = [tuple(c / (math.sqrt(sum(x * x for x in n)) or 1) for c in n) for n in g.n]
    return g


# ----- glTF writing ------------------------------------------------------------------------------

class Model:
    def __init__(self, name):
        self.name = name
        self.materials = []
        self.mat_index = {}
        self.nodes = []
        self.meshes = []
        self.roots = []
        self.animations = []

    def material(self, name, color, slot=None, texture=None, unlit=False):
        if name in self.mat_index:
            return self.mat_index[name]
        extras = {}
        if slot is not None:
            extras["slot"] = slot
        if texture:
            extras["texture"] = texture
        if unlit:
            extras["unlit"] = True
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": [round(c, 4) for c in color] + ([1.0] if len(color) == 3 else []),
                                                     "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if extras:
            m["extras"] = extras
        self.materials.append(m)
        self.mat_index[name] = len(self.materials) - 1
        return self.mat_index[name]

    def node(self, name, parts, parent=None, translation=None):
        """parts: list of (Geo, material index). Returns the node index."""
        n = {"name": name}
        if translation:
            n["translation"] = [round(float(v), 4) for v in translation]
        if parts:
            self.meshes.append((name, parts))
            n["mesh"] = len(self.meshes) - 1
        self.nodes.append(n)
        i = len(self.nodes) - 1
        if parent is None:
            self.roots.append(i)
        else:
            self.nodes[parent].setdefault("children", []).append(i)
        return i

    def animation(self, name, channels):
        """channels: list of (node, "translation"|"rotation", [(time, value), ...])."""
        self.animations.append((name, channels))

    def glb(self):
        blob = bytearray()
        views, accessors = [], []

        def add(data, target=None):
            while len(blob) % 4:
                blob.append(0)
            views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
            if target:
                views[-1]["target"] = target
            blob.extend(data)
            return len(views) - 1

        def accessor(values, kind, comps, target=None, minmax=False, ctype=5126):
            if ctype == 5126:
                data = struct.pack("<%df" % (len(values) * comps), *[c for v in values for c in (v if comps > 1 else (v,))])
            else:
                data = struct.pack("<%dI" % len(values), *values)
            a = {"bufferView": add(data, target), "componentType": ctype, "count": len(values), "type": kind}
            if minmax:
                a["min"] = [round(min(v[k] for v in values), 5) for k in range(comps)]
                a["max"] = [round(max(v[k] for v in values), 5) for k in range(comps)]
                # Rounding must not shrink the box.
                a["min"] = [m - 1e-5 for m in a["min"]]
                a["max"] = [m + 1e-5 for m in a["max"]]
            accessors.append(a)
            return len(accessors) - 1

        meshes = []
        for name, parts in self.meshes:
            prims = []
            for g, mat in parts:
                r = lambda v: tuple(round(c, 5) for c in v)
                prims.append({
                    "attributes": {"POSITION": accessor([r(p) for p in g.p], "VEC3", 3, 34962, True),
                                   "NORMAL": accessor([r(n) for n in g.n], "VEC3", 3, 34962),
                                   "TEXCOORD_0": accessor([r(t) for t in g.uv], "VEC2", 2, 34962)},
                    "indices": accessor(g.idx, "SCALAR", 1, 34963, ctype=5125),
                    "material": mat, "mode": 4})
            meshes.append({"name": name, "primitives": prims})
        anims = []
        for name, channels in self.animations:
            samplers, chans = [], []
            for node, path, keys in channels:
                times = [float(k[0]) for k in keys]
                comps = 4 if path == "rotation" else 3
                inp = accessor(times, "SCALAR", 1, minmax=False)
                accessors[inp]["min"] = [min(times)]
                accessors[inp]["max"] = [max(times)]
                out = accessor([tuple(round(c, 6) for c in k[1]) for k in keys], "VEC4" if comps == 4 else "VEC3", comps)
                samplers.append({"input": inp, "output": out, "interpolation": "LINEAR"})
                chans.append({"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})
            anims.append({"name": name, "channels": chans, "samplers": samplers})
        while len(blob) % 4:
            blob.append(0)
        doc = {"asset": {"version": "2.0", "generator": "busgame tools/gen_models"},
               "scene": 0, "scenes": [{"name": self.name, "nodes": self.roots}],
               "nodes": self.nodes, "meshes": meshes, "materials": self.materials,
               "accessors": accessors, "bufferViews": views, "buffers": [{"byteLength": len(blob)}]}
        if anims:
            doc["animations"] = anims
        js = json.dumps(doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(js) + 8 + len(blob))
        out += struct.pack("<II", len(js), 0x4E4F534A) + js
        out += struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
        return out


def quat_x(deg):
    a = math.radians(deg) / 2
    return (math.sin(a), 0.0, 0.0, math.cos(a))


def quat_z(deg):
    a = math.radians(deg) / 2
    return (0.0, 0.0, math.sin(a), math.cos(a))


# ----- the models --------------------------------------------------------------------------------

def bus():
    """A city bus 11 m long and 2.5 m wide on a rounded body; doors on the right (+x) side slide
    open. The wheels are separate objects in the scene (they turn and steer there)."""
    m = Model("bus")
    L, W, y0, y1 = 5.5, 1.25, 0.38, 3.05
    livery = m.material("Livery", (0.9, 0.9, 0.9), slot=0, texture="busbody")
    stripe = m.material("Stripe", (0.8, 0.2, 0.1), slot=1)
    roof = m.material("Roof", (0.9, 0.9, 0.9), slot=2)
    glass = m.material("Glass", (0.25, 0.4, 0.55), texture="buswindows")
    screen = m.material("Windscreen", (0.22, 0.34, 0.45))
    dark = m.material("Trim", (0.08, 0.08, 0.09))
    grey = m.material("Bumper", (0.2, 0.2, 0.22))
    head = m.material("Headlight", (1.0, 0.96, 0.82), unlit=True)
    brake = m.material("BrakeLight", (0.95, 0.08, 0.06), unlit=True)
    dest = m.material("Destination", (1, 1, 1), texture="destination", unlit=True)
    arch = m.material("WheelArch", (0.03, 0.03, 0.03))

    def side_uv(p, n):
        # The livery texture spans a whole side once: front of the bus on the right of the image.
        if abs(n[0]) > 0.5:
            return ((p[2] + L) / (2 * L), (p[1] - y0) / (y1 - y0))
        return (0.3 + 0.1 * p[0], (p[1] - y0) / (y1 - y0) * 0.5 + 0.4)
    body = rounded_box((-W, y0, -L), (W, y1, L), 0.32, 3, side_uv)
    band = rounded_box((-W - 0.015, 1.12, -L - 0.015), (W + 0.015, 1.42, L + 0.015), 0.3, 3)
    top = rounded_box((-W + 0.18, y1 - 0.1, -L + 0.6), (W - 0.18, y1 + 0.22, -L + 2.8), 0.08, 1)  # the roof's air unit
    body_node = m.node("Body", [(body, livery), (band, stripe), (top, roof)])

    # Side windows in 1.6 m panes; the right side leaves the two door openings.
    wins = Geo()
    wy0, wy1 = 1.72, 2.78
    for sx in (-1, 1):
        spans = [(-4.9, 4.55)] if sx < 0 else [(-4.9, -0.72), (0.72, 3.22)]
        for z0, z1 in spans:
            c = (sx * (W + 0.006), (wy0 + wy1) / 2, (z0 + z1) / 2)
            u = (0, 0, (z1 - z0) / 2)
            v = (0, (wy1 - wy0) / 2, 0)
            wins.extend(quad_panel(c, u, v, (sx, 0, 0), ((z0 / 1.6, 0), (z1 / 1.6, 0), (z1 / 1.6, 1), (z0 / 1.6, 1))))
    front = quad_panel((0, 2.02, L + 0.006), (1.02, 0, 0), (0, 0.72, 0), (0, 0, 1))
    rear = quad_panel((0, 2.3, -L - 0.006), (0.95, 0, 0), (0, 0.45, 0), (0, 0, -1), ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9)))
    sign = quad_panel((0, 2.87, L + 0.008), (0.92, 0, 0), (0, 0.13, 0), (0, 0, 1), ((1, 0), (0, 0), (0, 1), (1, 1)))
    lights = Geo()
    for sx in (-1, 1):
        lights.extend(quad_panel((sx * 0.85, 0.82, L + 0.008), (0.28, 0, 0), (0, 0.13, 0), (0, 0, 1)))
    brakes = Geo()
    for sx in (-1, 1):
        brakes.extend(quad_panel((sx * 0.98, 0.98, -L - 0.008), (0.14, 0, 0), (0, 0.24, 0), (0, 0, -1)))
    bumpers = box((-W + 0.05, 0.3, L - 0.1), (W - 0.05, 0.62, L + 0.1)).extend(
        box((-W + 0.05, 0.3, -L - 0.1), (W - 0.05, 0.62, -L + 0.1)))
    mirrors = Geo()
    for sx in (-1, 1):
        mirrors.extend(box((sx * (W + 0.05) - 0.05, 1.9, L - 0.2), (sx * (W + 0.05) + 0.05, 2.3, L - 0.05)))
    arches = Geo()
    for sx in (-1, 1):
        for z in (3.6, -3.6):
            arches.extend(quad_panel((sx * (W + 0.004), 0.66, z), (0, 0, 0.7), (0, 0.28, 0), (sx, 0, 0)))
    m.node("Glass", [(wins, glass), (front, screen), (rear, screen)], body_node)
    m.node("Details", [(sign, dest), (lights, head), (brakes, brake), (bumpers, grey), (mirrors, dark), (arches, arch)],
           body_node)

    # Doors: a lower panel in the livery and a pane above, on the right side; each leaf steps out
    # and slides toward the back.
    doors = []
    for name, zc in (("DoorFront", 3.95), ("DoorRear", 0.0)):
        half = 0.68
        panel = box((W - 0.01, 0.42, -half), (W + 0.03, 1.62, half),
                    lambda p, n: (0.86 + 0.05 * p[2] / half, (p[1] - y0) / (y1 - y0)))
        pane = quad_panel((W + 0.035, 2.25, 0), (0, 0, half - 0.06), (0, 0.6, 0), (1, 0, 0),
                          ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9)))
        frame = box((W - 0.01, 1.62, -half), (W + 0.03, 2.9, half))
        doors.append(m.node(name, [(panel, livery), (frame, dark), (pane, glass)], body_node, (0, 0, zc)))
    chans = []
    for d, zc in zip(doors, (3.95, 0.0)):
        chans.append((d, "translation", [(0.0, (0, 0, zc)), (0.25, (0.14, 0, zc)), (0.8, (0.14, 0, zc - 1.3))]))
    m.animation("open", chans)
    return m


def wheel():
    """A wheel 1.1 m across and 0.38 m wide on an axle along x: a rounded tyre with rims."""
    m = Model("wheel")
    tyre = m.material("Tyre", (0.05, 0.05, 0.05), slot=0)
    face = m.material("Rim", (0.05, 0.05, 0.05), slot=0, texture="wheel")
    R, w = 0.55, 0.19
    prof = [(0.36, -w + 0.01), (0.46, -w), (0.52, -w + 0.02), (R, -w + 0.07), (R, w - 0.07), (0.52, w - 0.02), (0.46, w), (0.36, w - 0.01)]
    tread = lathe(prof, 20, "x", uv=lambda u, v: (0.02, 0.5))
    faces = disc((w - 0.005, 0, 0), 0.5, "x", 1, 20).extend(disc((-w + 0.005, 0, 0), 0.5, "x", -1, 20))
    # The texture's circle spans the disc.
    faces.uv = [((u - 0.5) * 1.1 / 1.0 + 0.5, (v - 0.5) * 1.1 / 1.0 + 0.5) for u, v in faces.uv]
    m.node("Wheel", [(tread, tyre), (faces, face)])
    return m


def limb(r, top, bottom):
    """An arm or leg segment from height top down to bottom: a rounded tube of radius r."""
    e = min(r * 0.6, (top - bottom) / 3)
    return lathe([(0.0, top), (r * 0.8, top - e * 0.3), (r, top - e), (r, bottom + e), (r * 0.8, bottom + e * 0.3),
                  (0.0, bottom)], 8)


def person():
    """A person 1.78 m tall facing +z, in parts that swing: legs from the hips, arms from the
    shoulders. Slots: shirt, skin, trousers."""
    m = Model("person")
    shirt = m.material("Shirt", (0.2, 0.4, 0.8), slot=0)
    skin = m.material("Skin", (0.93, 0.75, 0.6), slot=1)
    trousers = m.material("Trousers", (0.16, 0.18, 0.28), slot=2)
    hair = m.material("Hair", (0.2, 0.13, 0.08))
    shoes = m.material("Shoes", (0.08, 0.07, 0.07))
    root = m.node("Figure", [])
    hips = m.node("Hips", [(rounded_box((-0.18, -0.08, -0.11), (0.18, 0.1, 0.11), 0.06, 1), trousers)], root, (0, 0.95, 0))
    torso = m.node("Torso", [
        (rounded_box((-0.2, 0.08, -0.12), (0.2, 0.62, 0.12), 0.09, 1), shirt),
        (lathe([(0.055, 0.6), (0.055, 0.7)], 8), skin),
        (sphere((0, 0.82, 0.0), 0.125, 6, 10, (0.9, 1.1, 1.0)), skin),
        (lathe([(0.0, 0.97), (0.09, 0.955), (0.125, 0.9), (0.132, 0.84), (0.12, 0.8)], 10, "y", (0, 0, -0.015)), hair),
    ], hips)
    nose = box((-0.018, 0.8, 0.1), (0.018, 0.84, 0.135))
    m.meshes[m.nodes[torso]["mesh"]][1].append((nose, skin))
    arms, legs = [], []
    for sx in (-1, 1):
        arm = m.node("Arm" + ("L" if sx < 0 else "R"), [
            (limb(0.06, 0.04, -0.34), shirt),
            (limb(0.045, -0.33, -0.6), skin),
        ], torso, (sx * 0.26, 0.58, 0))
        arms.append(arm)
        leg = m.node("Leg" + ("L" if sx < 0 else "R"), [
            (limb(0.08, 0.02, -0.84), trousers),
            (box((-0.065, -0.95, -0.09), (0.065, -0.84, 0.17)), shoes),
        ], hips, (sx * 0.1, -0.02, 0))
        legs.append(leg)
    # One stride a second: legs swing 28 degrees, arms the other way, the body bobs twice.
    T = 1.0
    def swing(amp, phase):
        return [(T * k / 8, quat_x(amp * math.sin(2 * math.pi * (k / 8 + phase)))) for k in range(9)]
    chans = [(legs[0], "rotation", swing(28, 0.0)), (legs[1], "rotation", swing(28, 0.5)),
             (arms[0], "rotation", swing(22, 0.5)), (arms[1], "rotation", swing(22, 0.0)),
             (hips, "translation", [(T * k / 8, (0, 0.95 + 0.025 * abs(math.cos(2 * math.pi * k / 8)), 0)) for k in range(9)])]
    m.animation("walk", chans)
    return m


def car():
    """A small car 4.2 m long: a rounded body and cabin with windows, wheels, lights. Slot: paint."""
    m = Model("car")
    paint = m.material("Paint", (0.8, 0.1, 0.1), slot=0)
    glass = m.material("Glass", (0.2, 0.3, 0.4), texture="buswindows")
    tyre = m.material("Tyre", (0.05, 0.05, 0.05))
    rim = m.material("Rim", (0.05, 0.05, 0.05), texture="wheel")
    head = m.material("Headlight", (1.0, 0.96, 0.82), unlit=True)
    brake = m.material("BrakeLight", (0.95, 0.08, 0.06), unlit=True)
    grey = m.material("Bumper", (0.15, 0.15, 0.16))
    L, W = 2.1, 0.92
    body = rounded_box((-W, 0.3, -L), (W, 0.95, L), 0.22, 3)
    cabin = rounded_box((-W + 0.1, 0.9, -1.25), (W - 0.1, 1.55, 0.75), 0.2, 3)
    win = Geo()
    for sx in (-1, 1):
        win.extend(quad_panel((sx * (W - 0.07), 1.25, -0.25), (0, 0, 0.85), (0, 0.22, 0), (sx, 0, 0),
                              ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    win.extend(quad_panel((0, 1.22, 0.83), (0.7, 0, 0), (0, 0.25, 0.07), (0, 0.3, 1), ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    win.extend(quad_panel((0, 1.22, -1.33), (0.7, 0, 0), (0, 0.25, -0.05), (0, 0.2, -1), ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    tyres, rims = Geo(), Geo()
    for sx in (-1, 1):
        for z in (1.35, -1.35):
            c = (sx * (W - 0.1), 0.34, z)
            prof = [(0.2, -0.11), (0.34, -0.11), (0.34, 0.11), (0.2, 0.11)]
            tyres.extend(lathe(prof, 14, "x", c, uv=lambda u, v: (0.02, 0.5)))
            d = disc((c[0] + sx * 0.112, c[1], c[2]), 0.3, "x", sx, 14)
            rims.extend(d)
    lights = quad_panel((-0.62, 0.75, L + 0.005), (0.2, 0, 0), (0, 0.08, 0), (0, 0, 1)).extend(
        quad_panel((0.62, 0.75, L + 0.005), (0.2, 0, 0), (0, 0.08, 0), (0, 0, 1)))
    brakes = quad_panel((-0.68, 0.78, -L - 0.005), (0.16, 0, 0), (0, 0.09, 0), (0, 0, -1)).extend(
        quad_panel((0.68, 0.78, -L - 0.005), (0.16, 0, 0), (0, 0.09, 0), (0, 0, -1)))
    bumpers = box((-W + 0.05, 0.28, L - 0.05), (W - 0.05, 0.48, L + 0.07)).extend(box((-W + 0.05, 0.28, -L - 0.07), (W - 0.05, 0.48, -L + 0.05)))
    m.node("Car", [(body, paint), (cabin, paint), (win, glass), (tyres, tyre), (rims, rim), (lights, head), (brakes, brake),
                   (bumpers, grey)])
    return m


def car_far():
    """The car as seen from afar, where its curves are a few pixels: plain boxes for body and cabin,
    wheels of six sides without rims, the same windows, lights and paint slot."""
    m = Model("car_far")
    paint = m.material("Paint", (0.8, 0.1, 0.1), slot=0)
    glass = m.material("Glass", (0.2, 0.3, 0.4), texture="buswindows")
    tyre = m.material("Tyre", (0.05, 0.05, 0.05))
    head = m.material("Headlight", (1.0, 0.96, 0.82), unlit=True)
    brake = m.material("BrakeLight", (0.95, 0.08, 0.06), unlit=True)
    L, W = 2.1, 0.92
    body = box((-W, 0.3, -L), (W, 0.95, L)).extend(box((-W + 0.12, 0.95, -1.23), (W - 0.12, 1.53, 0.73)))
    win = Geo()
    for sx in (-1, 1):
        win.extend(quad_panel((sx * (W - 0.115), 1.25, -0.25), (0, 0, 0.85), (0, 0.22, 0), (sx, 0, 0),
                              ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    win.extend(quad_panel((0, 1.24, 0.735), (0.7, 0, 0), (0, 0.25, 0), (0, 0, 1), ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    win.extend(quad_panel((0, 1.24, -1.235), (0.7, 0, 0), (0, 0.25, 0), (0, 0, -1), ((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9))))
    tyres = Geo()
    for sx in (-1, 1):
        for z in (1.35, -1.35):
            c = (sx * (W - 0.1), 0.34, z)
            tyres.extend(lathe([(0.34, -0.11), (0.34, 0.11)], 6, "x", c, uv=lambda u, v: (0.02, 0.5)))
    lights = quad_panel((-0.62, 0.75, L + 0.005), (0.2, 0, 0), (0, 0.08, 0), (0, 0, 1)).extend(
        quad_panel((0.62, 0.75, L + 0.005), (0.2, 0, 0), (0, 0.08, 0), (0, 0, 1)))
    brakes = quad_panel((-0.68, 0.78, -L - 0.005), (0.16, 0, 0), (0, 0.09, 0), (0, 0, -1)).extend(
        quad_panel((0.68, 0.78, -L - 0.005), (0.16, 0, 0), (0, 0.09, 0), (0, 0, -1)))
    m.node("Car", [(body, paint), (win, glass), (tyres, tyre), (lights, head), (brakes, brake)])
    return m


def tree():
    """A broadleaf tree about 7 m tall: a tapered trunk and a crown of three clumps. Slots: leaves, bark."""
    m = Model("tree")
    leaves = m.material("Leaves", (0.2, 0.5, 0.18), slot=0, texture="leaves")
    bark = m.material("Bark", (0.4, 0.27, 0.15), slot=1, texture="bark")
    trunk = lathe([(0.3, 0.0), (0.22, 0.4), (0.16, 3.2), (0.1, 4.6)], 10, uv=lambda u, v: (u * 2, v * 4))
    crown = Geo()
    for c, r, sq in (((0, 4.6, 0), 2.0, (1, 0.85, 1)), ((0.9, 3.9, 0.5), 1.4, (1, 0.9, 1)), ((-0.7, 4.1, -0.6), 1.5, (1, 0.85, 1)),
                     ((0.1, 5.7, -0.1), 1.3, (1, 0.9, 1))):
        s = sphere(c, r, 6, 10, sq)
        # Leaves repeat every metre or so over the clump.
        s.uv = [((math.atan2(p[2] - c[2], p[0] - c[0]) / math.pi + 1) * r * 1.5, (p[1] - c[1]) / r * 1.5 + 1.5) for p in s.p]
        crown.extend(s)
    m.node("Tree", [(trunk, bark), (crown, leaves)])
    return m


def tree_far():
    """The tree as seen from afar: three coarse clumps instead of four fine ones, a six-sided trunk.
    Same slots."""
    m = Model("tree_far")
    leaves = m.material("Leaves", (0.2, 0.5, 0.18), slot=0, texture="leaves")
    bark = m.material("Bark", (0.4, 0.27, 0.15), slot=1, texture="bark")
    trunk = lathe([(0.27, 0.0), (0.1, 4.6)], 6, uv=lambda u, v: (u * 2, v * 4))
    crown = Geo()
    for c, r, sq in (((0, 4.6, 0), 2.05, (1, 0.85, 1)), ((0.8, 3.95, 0.45), 1.5, (1, 0.9, 1)), ((0.05, 5.6, -0.15), 1.45, (1, 0.9, 1))):
        s = sphere(c, r, 3, 6, sq)
        s.uv = [((math.atan2(p[2] - c[2], p[0] - c[0]) / math.pi + 1) * r * 1.5, (p[1] - c[1]) / r * 1.5 + 1.5) for p in s.p]
        crown.extend(s)
    m.node("Tree", [(trunk, bark), (crown, leaves)])
    return m


def lamp():
    """A street lamp 6 m tall with its head over the road (+x); the bulb glows."""
    m = Model("lamp")
    metal = m.material("Pole", (0.3, 0.32, 0.35), slot=0)
    bulb = m.material("Bulb", (1.0, 0.93, 0.72), unlit=True)
    pole = lathe([(0.16, 0.0), (0.12, 0.35), (0.08, 0.5), (0.06, 6.0), (0.0, 6.05)], 10)
    arm = box((0.0, 5.85, -0.04), (1.4, 5.93, 0.04))
    head = rounded_box((1.1, 5.75, -0.17), (1.75, 5.95, 0.17), 0.06, 1)
    glow = quad_panel((1.42, 5.745, 0), (0.26, 0, 0), (0, 0, 0.12), (0, -1, 0))
    m.node("Lamp", [(pole, metal), (arm, metal), (head, metal), (glow, bulb)])
    return m


def stop():
    """A bus shelter 4.5 m long (along z) open toward +x (the road): posts, roof, a glass back,
    a bench and a pole with the round stop sign."""
    m = Model("stop")
    frame = m.material("Frame", (0.2, 0.3, 0.35), slot=0)
    glass = m.material("Glass", (0.55, 0.7, 0.8), texture="curtainwall")
    roofm = m.material("Roof", (0.85, 0.85, 0.88))
    bench = m.material("Bench", (0.55, 0.35, 0.18))
    sign = m.material("Sign", (0.95, 0.8, 0.1))
    red = m.material("SignRim", (0.1, 0.45, 0.2))
    posts = Geo()
    for x in (-0.8, 0.8):
        for z in (-2.2, 2.2):
            posts.extend(box((x - 0.05, 0, z - 0.05), (x + 0.05, 2.55, z + 0.05)))
    roof = rounded_box((-0.95, 2.55, -2.35), (0.95, 2.7, 2.35), 0.05, 1)
    back = quad_panel((-0.8, 1.35, 0), (0, 0, 2.15), (0, 1.1, 0), (1, 0, 0), ((0, 0), (2, 0), (2, 1.2), (0, 1.2)))
    back.extend(quad_panel((-0.81, 1.35, 0), (0, 0, 2.15), (0, 1.1, 0), (-1, 0, 0), ((0, 0), (2, 0), (2, 1.2), (0, 1.2))))
    seat = box((-0.75, 0.45, -1.5), (-0.35, 0.52, 1.5)).extend(box((-0.72, 0, -1.4), (-0.68, 0.45, -1.3))).extend(
        box((-0.72, 0, 1.3), (-0.68, 0.45, 1.4)))
    pole = lathe([(0.05, 0), (0.05, 2.9)], 8, center=(0.9, 0, 2.7))
    face = disc((0.9, 3.15, 2.7), 0.34, "x", 1, 16).extend(disc((0.9, 3.15, 2.7), 0.34, "x", -1, 16))
    # disc() centres on x; move the faces onto the pole's side planes.
    face.p = [(p[0] + (0.03 if face.n[i][0] > 0 else -0.03), p[1], p[2]) for i, p in enumerate(face.p)]
    rim = lathe([(0.36, -0.03), (0.36, 0.03)], 16, "x", (0.9, 3.15, 2.7))
    m.node("Stop", [(posts, frame), (roof, roofm), (back, glass), (seat, bench), (pole, frame), (face, sign), (rim, red)])
    return m


# A model NAME_far, where there is one, is what the window draws of NAME once it is small on screen.
MODELS = [bus, wheel, person, car, car_far, tree, tree_far, lamp, stop]


def build():
    return {f.__name__: f().glb() for f in MODELS}


def main(argv):
    if len(argv) >= 2 and argv[0] == "--check":
        folder = argv[1]
        bad = []
        for name, data in build().items():
            path = os.path.join(folder, name + ".glb")
            if not os.path.exists(path) or open(path, "rb").read() != data:
                bad.append(name)
        if bad:
            print("models out of date (run python3 tools/gen_models/gen_models.py):", ", ".join(bad))
            return 1
        return 0
    folder = argv[0] if argv else OUT
    os.makedirs(folder, exist_ok=True)
    for name, data in build().items():
        with open(os.path.join(folder, name + ".glb"), "wb") as f:
            f.write(data)
        print("wrote", os.path.normpath(os.path.join(folder, name + ".glb")), len(data), "bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
