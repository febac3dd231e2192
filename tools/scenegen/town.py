"""The town of the gameplay scene: two street grids on flat ground (top at y = 50), one in the north
around the avenues that the depot and the first levels use, one in the south around the roads the
school buses are put back on after boarding. Streets have two lanes (traffic keeps right), a
parking strip on each side, raised pavements behind the kerbs, buildings of varied height along
every block, trees, lamps and parked cars; everything a bus can hit is solid.

Routes are written as a walk over junctions of one grid. `Route` turns that walk into the line a
bus drives in its lane (arcs at the corners, a swing into each stop bay), and places gates on it:
one at every corner, more on long straights. The line itself goes into the scene as the level's
"Guide" (inactive points): the autopilot reads it as a driver knows the road.
"""
import math

import common
from common import obj, comp, mesh

GROUND = 50.0
HALF = 6.5          # from a street's centre line to its kerb
LANE = 2.0          # from the centre line to the middle of the lane a vehicle drives in (keep right)
PARK = 5.3          # parked cars stand on this line, in the parking strip between lane and kerb
PAVE = 5.0          # pavement width behind the kerb
KERB_H = 0.15
SETBACK = HALF + PAVE + 0.5   # where buildings start, from a street's centre line
EDGE = 4.0          # the lane's edge line, between the lane and the parking strip
BAY_LAT = 6.2       # a bus standing in a stop bay, from the centre line
BAY_DEPTH = 2.0     # how far a bay cuts into the pavement
BAY_LEN = 26.0      # the bay's straight part
TAPER = 14.0        # the swing from the lane into the bay (and back out)
R_RIGHT, R_LEFT = 13.0, 15.0  # corner arcs a bus drives, right and left turns


# Materials of the markings (merged into the scene's materials).
MATERIALS = {
    "LaneEdge": {"color": [0.92, 0.92, 0.88, 1]},
    "StopLine": {"color": [0.97, 0.97, 0.95, 1]},
}


# ----- geometry -----------------------------------------------------------------------------------

def fwd(h):
    r = math.radians(h)
    return (math.sin(r), math.cos(r))


def right_of(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


def heading_of(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360.0


def offset(p, h, d=0.0, side=0.0):
    f, s = fwd(h), right_of(h)
    return (p[0] + f[0] * d + s[0] * side, p[1] + f[1] * d + s[1] * side)


def dist(a, b):
    return math.hypot(b[0] - a[0], b[1] - a[1])


def turn_of(h0, h1):
    """Signed heading change in degrees, -180..180, positive to the right."""
    return (h1 - h0 + 180.0) % 360.0 - 180.0


def hash01(*k):
    """A fixed pseudo-random number in [0, 1) for a key: the town is the same on every run."""
    h = 2166136261
    for v in k:
        for ch in str(v):
            h = ((h ^ ord(ch)) * 16777619) & 0xFFFFFFFF
    return (h % 100003) / 100003.0


# ----- the grids ----------------------------------------------------------------------------------

class Grid:
    def __init__(self, name, xs, zs, keep_clear=(), roundabouts=()):
        self.name, self.xs, self.zs = name, list(xs), list(zs)
        self.keep_clear = list(keep_clear)  # (x, z, radius): scene pieces placed by the gameplay scene
        self.roundabouts = list(roundabouts)  # junctions (i, j) laid out as roundabouts

    def roundabout_points(self):
        return [self.node(i, j) for i, j in self.roundabouts]

    def node(self, i, j):
        return (self.xs[i], self.zs[j])

    def bounds(self, margin):
        return (self.xs[0] - margin, self.xs[-1] + margin, self.zs[0] - margin, self.zs[-1] + margin)


# The fixed poses sit in the right lane of their streets: the level-5 pose southbound on x = 2905.2,
# the stop pose eastbound on z = 3600.3; the level-7 pose northbound on x = 5475.1, the level-9 pose
# westbound on z = -1640.5.
NORTH = Grid("North", [2625.2, 2765.2, 2905.2, 3045.2, 3185.2, 3325.2, 3465.2, 3605.2, 3745.2],
             [2960.3, 3100.3, 3240.3, 3460.3, 3600.3, 3740.3, 3880.3],
             keep_clear=[(2860.0, 3640.0, 22.0), (3060.0, 3440.0, 16.0), (3020.0, 3640.0, 10.0),
                         (3010.0, 3620.0, 5.0), (3150.0, 3470.0, 6.0), (3010.0, 3575.0, 4.0),
                         (3200.0, 3625.0, 4.0), (2880.0, 3500.0, 4.0), (2925.0, 3700.0, 4.0)],
             roundabouts=[(4, 3)])
SOUTH = Grid("South", [5195.1, 5335.1, 5475.1, 5625.1, 5765.1, 5905.1],
             [-2090.5, -1940.5, -1790.5, -1640.5, -1500.5, -1360.5, -1220.5],
             keep_clear=[(5500.0, -1610.0, 4.0), (5450.0, -1700.0, 4.0)],
             roundabouts=[(5, 1)])
GRIDS = [NORTH, SOUTH]
# Streets run on past the outer junctions to the ground's edge.
RUN_OUT = 120.0


# ----- routes -------------------------------------------------------------------------------------

class Route:
    """A walk over junctions of a grid, driven in the right lane.

    nodes: junction indices (i, j), consecutive ones on one street. The bus starts `start` metres
    past the first node toward the second (negative: before it) and the finish stands `finish`
    metres past the second-to-last node toward the last. stops: (leg, metres past the leg's first
    node) of each bay, in driving order; `pose` (x, z, heading) is where the bus is put after
    boarding at the first bay, which then ends the swing back into the lane.

    Legs and distances (`at`, `heads`, `bay_frames`) count between the nodes given; a roundabout
    the walk passes on a leg is driven round all the same (anticlockwise, as traffic keeps right).
    """

    def __init__(self, grid, nodes, start, finish, bays=(), pose=None, gate_every=110.0, fixed_gates=None):
        self.grid = grid
        self.fixed_gates = fixed_gates
        self.pts = [grid.node(i, j) for i, j in nodes]
        self.heads = [heading_of(self.pts[k], self.pts[k + 1]) for k in range(len(self.pts) - 1)]
        self.start_d, self.finish_d = start, finish
        self.bays = list(bays)
        self.pose = pose
        self.gate_every = gate_every
        self._expand()
        self._build()

    def _expand(self):
        """The driven legs: the given ones, split at every roundabout they pass."""
        rings = [grid_pt for grid_pt in self.grid.roundabout_points()]
        self.xpts, self.xleg, self.xoff = [self.pts[0]], [], []
        for k in range(len(self.heads)):
            p, q, h = self.pts[k], self.pts[k + 1], self.heads[k]
            length = dist(p, q)
            inner = sorted(dist(p, r) for r in rings
                           if 1.0 < dist(p, r) < length - 1.0 and abs(dist(p, r) + dist(r, q) - length) < 0.01)
            at = 0.0
            for d in inner + [length]:
                self.xleg.append(k)
                self.xoff.append(at)
                self.xpts.append(offset(p, h, d))
                at = d
        self.xheads = [heading_of(self.xpts[k], self.xpts[k + 1]) for k in range(len(self.xpts) - 1)]
        self.rings = [k for k in range(1, len(self.xheads)) if near_any(self.xpts[k], rings, 0.5)]
        self.roundabouts = len(self.rings)

    # The lane line of leg k at distance d past its first node.
    def lane(self, k, d):
        return offset(self.pts[k], self.heads[k], d, LANE)

    def _to_driven(self, k, d):
        """A given leg's distance as (driven leg, distance past its first node)."""
        ek = max(e for e in range(len(self.xleg)) if self.xleg[e] == k and self.xoff[e] <= d + 1e-6)
        return ek, d - self.xoff[ek]

    def _build(self):
        pts, heads = self.xpts, self.xheads
        gates_d = []    # (distance travelled, (x, z), heading)
        corners = 0
        n = len(heads)
        # Where each leg's straight part begins and ends (after and before the corner arcs).
        cut_in = [0.0] * n
        cut_out = [dist(pts[k], pts[k + 1]) for k in range(n)]
        arcs, rings = {}, {}
        for k in range(1, n):
            t = turn_of(heads[k - 1], heads[k])
            if k in self.rings:
                corners += 1 if abs(t) > 45.0 else 0
                rings[k] = ring_path(pts[k], heads[k - 1], heads[k])
                cut_out[k - 1] -= RING_CUT
                cut_in[k] = RING_CUT
                continue
            if abs(t) < 1.0:
                continue
            corners += 1 if abs(t) > 45.0 else 0
            r = R_RIGHT if t > 0 else R_LEFT
            tan_len = r * math.tan(math.radians(abs(t)) / 2)
            # The corner of the two lane lines, and the arc tangent to both.
            vtx = lane_corner(pts[k], heads[k - 1], heads[k])
            d_vtx_in = dist(pts[k - 1], vtx_proj(pts[k - 1], heads[k - 1], vtx))
            d_vtx_out = dist(pts[k], vtx_proj(pts[k], heads[k], vtx))
            cut_out[k - 1] = d_vtx_in - tan_len
            cut_in[k] = d_vtx_out + tan_len
            arcs[k] = (vtx, r, t, tan_len)
        self.corners = corners
        d0 = self.start_d
        start = self.lane(0, d0)
        self.start_pose = (start, self.heads[0])
        bays = [self._to_driven(k, d) + (k, d) for k, d in self.bays]
        bay_iter = iter(bays)
        next_bay = next(bay_iter, None)
        self.bay_frames = []     # (leg, d, point on the lane, heading) of each bay's marker
        driven_bays = []         # (driven leg, d) of each bay
        self.guide = [start]
        travelled = 0.0
        last = len(self.xoff) - 1
        for k in range(n):
            a = d0 if k == 0 else cut_in[k]
            b = cut_out[k] if k < n - 1 else self.finish_d - self.xoff[last]
            # Bays on this leg swing the line out and back in.
            seg = [(a, 0.0)]
            while next_bay is not None and next_bay[0] == k:
                _, bd, ok, od = next_bay
                first = len(self.bay_frames) == 0
                self.bay_frames.append((ok, od, self.lane(ok, od), self.heads[ok]))
                driven_bays.append((k, bd))
                swing = BAY_LAT - LANE
                seg += [(bd - BAY_LEN + 2 - TAPER, 0.0), (bd - BAY_LEN + 2, swing), (bd, swing)]
                if not (first and self.pose):
                    seg += [(bd + 4, swing), (bd + 4 + TAPER, 0.0)]
                else:
                    seg.append(None)  # the bus is put at the pose: the line goes on from there
                next_bay = next(bay_iter, None)
            seg.append((b, 0.0))
            for item in seg[1:]:
                if item is None:
                    self.guide.append("pose")
                    continue
                dd, side = item
                self.guide.append(offset(pts[k], heads[k], dd, LANE + side))
            # Gates on the straight: spaced along it, clear of the corners and bays.
            length = b - a
            if self.fixed_gates is not None:
                for gd in (self.fixed_gates if k == 0 else []):
                    gates_d.append((travelled + gd, offset(pts[k], heads[k], a + gd), heads[k]))
            elif length > 60:
                m = int(length // self.gate_every)
                for g in range(1, m + 1):
                    gd = a + length * g / (m + 1)
                    if any(abs(gd - bd) < BAY_LEN + TAPER for bk, bd in driven_bays if bk == k):
                        continue
                    if k in rings and gd < RING_GATE + 25.0:
                        continue
                    gates_d.append((travelled + gd - a, offset(pts[k], heads[k], gd), heads[k]))
            travelled += length
            if k + 1 < n and (k + 1) in rings:
                path = rings[k + 1]
                self.guide += path
                ring_len = sum(dist(p, q) for p, q in zip([self.guide[-len(path) - 1]] + path, path))
                # The gate stands on the way out: it shows which exit the route takes.
                gates_d.append((travelled + ring_len + RING_GATE - RING_CUT,
                                offset(pts[k + 1], heads[k + 1], RING_GATE), heads[k + 1]))
                travelled += ring_len
            elif k + 1 < n and (k + 1) in arcs:
                vtx, r, t, tan_len = arcs[k + 1]
                h0 = heads[k]
                sgn = 1.0 if t > 0 else -1.0
                p0 = offset(vtx, h0, -tan_len)
                centre = offset(p0, h0, 0.0, sgn * r)
                steps = max(2, int(abs(t) / 15.0))
                for s in range(1, steps + 1):
                    hh = h0 + t * s / steps
                    self.guide.append(offset(centre, hh, 0.0, -sgn * r))
                mid_h = h0 + t / 2
                mid = offset(centre, mid_h, 0.0, -sgn * r)
                arc_len = r * math.radians(abs(t))
                gates_d.append((travelled + arc_len / 2, mid, mid_h))
                travelled += arc_len
        self.finish = (offset(self.pts[-2], self.heads[-1], self.finish_d), self.heads[-1])
        self.length = travelled
        gates_d.sort(key=lambda g: g[0])
        self.gates = [(p, h) for _, p, h in gates_d]
        self.gate_d = [d for d, _, _ in gates_d]
        # Guide points after a pose: the pose is where the line goes on.
        if self.pose:
            self.guide = [(self.pose[0], self.pose[1]) if p == "pose" else p for p in self.guide]

    def at(self, k, d, side=0.0):
        """A point of leg k at distance d past its first node, `side` metres right of the lane."""
        return offset(self.pts[k], self.heads[k], d, LANE + side)


def lane_corner(p, h0, h1):
    """Where the lane lines coming in along h0 and going out along h1 cross (at node p)."""
    a = offset(p, h0, 0.0, LANE)
    b = offset(p, h1, 0.0, LANE)
    fa, fb = fwd(h0), fwd(h1)
    den = fa[0] * fb[1] - fa[1] * fb[0]
    if abs(den) < 1e-9:
        return a
    t = ((b[0] - a[0]) * fb[1] - (b[1] - a[1]) * fb[0]) / den
    return (a[0] + fa[0] * t, a[1] + fa[1] * t)


# ----- roundabouts --------------------------------------------------------------------------------
# A bus drives round the island on a circle of RING_R about the junction's centre. It leaves its
# lane on a right-hand curve of ENTRY_R that meets that circle, goes round it anticlockwise and
# comes off it on the mirror of that curve into the lane it leaves by.
RING_R = 14.0        # the circle a bus drives on (its tightest is about 12 m)
ENTRY_R = 12.0       # the curves on and off it
RING_PAVED = 20.0    # the paved disc
ISLAND_R = 9.0       # the island's kerb
HEDGE_R = 6.5        # the solid hedge on it (its collider's corners)
RING_CUT = math.sqrt((RING_R + ENTRY_R) ** 2 - (LANE + ENTRY_R) ** 2)   # where the lane leaves its line
RING_CLEAR = RING_PAVED + 0.5   # markings and pavements stop this far from the centre
RING_GATE = 32.0     # the gate on the way out, past the centre


def ring_path(c, h0, h1, step=12.0):
    """The driven points from the end of the lane coming in along h0 to the start of the lane
    going out along h1, round the roundabout at c."""
    k = RING_R / (RING_R + ENTRY_R)
    q_in = offset(c, h0, -RING_CUT, LANE + ENTRY_R)
    q_out = offset(c, h1, RING_CUT, LANE + ENTRY_R)
    t_in = (c[0] + (q_in[0] - c[0]) * k, c[1] + (q_in[1] - c[1]) * k)
    t_out = (c[0] + (q_out[0] - c[0]) * k, c[1] + (q_out[1] - c[1]) * k)
    out = []
    # On: a right turn about q_in from heading h0 to the circle's tangent at t_in.
    b_in = heading_of(c, t_in)
    turn_in = turn_of(h0, b_in - 90.0)
    for s in range(1, 4):
        hh = h0 + turn_in * s / 3
        out.append(offset(q_in, hh, 0.0, -ENTRY_R))
    # Round: anticlockwise (the bearing from the centre falls) to t_out.
    b_out = heading_of(c, t_out)
    sweep = (b_in - b_out) % 360.0
    steps = max(1, int(math.ceil(math.radians(sweep) * RING_R / step)))
    for s in range(1, steps + 1):
        out.append(offset(c, b_in - sweep * s / steps, RING_R))
    # Off: a right turn about q_out onto heading h1.
    turn_out = turn_of(b_out - 90.0, h1)
    for s in range(1, 4):
        hh = b_out - 90.0 + turn_out * s / 3
        out.append(offset(q_out, hh, 0.0, -ENTRY_R))
    return out


def roundabout(name, c):
    """The paved disc, the island with its kerb, lawn and solid hedge, and a tree in the middle."""
    return obj(name, pos=(c[0], GROUND, c[1]), children=[
        mesh("Disc", "cylinder", "Road", pos=(0, 0.017, 0), scale=(2 * RING_PAVED, 0.01, 2 * RING_PAVED)),
        mesh("Ring", "cylinder", "RoadLine", pos=(0, 0.018, 0), scale=(2 * ISLAND_R + 1.0, 0.01, 2 * ISLAND_R + 1.0)),
        mesh("Kerb", "cylinder", "Pavement", pos=(0, KERB_H / 2 + 0.02, 0), scale=(2 * ISLAND_R, KERB_H / 2, 2 * ISLAND_R)),
        mesh("Lawn", "cylinder", "Grass", pos=(0, KERB_H + 0.03, 0), scale=(2 * ISLAND_R - 0.6, 0.01, 2 * ISLAND_R - 0.6)),
        obj("Hedge", pos=(0, 1.0, 0), comps=[solid(HEDGE_R * 1.41, 2.0, HEDGE_R * 1.41)], children=[
            mesh("Mesh", "cylinder", "Leaves", scale=(2 * HEDGE_R, 0.6, 2 * HEDGE_R))]),
        obj("Tree", template="Tree", pos=(0, KERB_H, 0))])


def vtx_proj(p, h, v):
    """v projected on the line through p along h."""
    f = fwd(h)
    t = (v[0] - p[0]) * f[0] + (v[1] - p[1]) * f[1]
    return (p[0] + f[0] * t, p[1] + f[1] * t)


# ----- building the town --------------------------------------------------------------------------

def solid(w, h, d, center=(0, 0, 0)):
    return comp("BoxCollider", size=[w, h, d], center=list(center))


def box(name, material, pos, size, rot_y=0.0, collide=True, extra=None):
    comps = [solid(*size)] if collide else []
    kids = [mesh("Mesh", "box", material, scale=size)] + (extra or [])
    return obj(name, pos=pos, rot=(0, rot_y, 0) if rot_y else None, comps=comps, children=kids)


def street_lines(grid):
    """Every street of the grid: (name, start (x, z), heading, length, junction distances)."""
    out = []
    x0, x1, z0, z1 = grid.bounds(RUN_OUT)
    for i, x in enumerate(grid.xs):
        out.append(("X%d" % i, (x, z0), 0.0, z1 - z0, [z - z0 for z in grid.zs]))
    for j, z in enumerate(grid.zs):
        out.append(("Z%d" % j, (x0, z), 90.0, x1 - x0, [x - x0 for x in grid.xs]))
    return out


def street_nodes(grid, h, s, juncs):
    """The junction indices (i, j) at each junction distance of a street starting at s along h."""
    out = []
    for d in juncs:
        p = offset(s, h, d)
        i = min(range(len(grid.xs)), key=lambda k: abs(grid.xs[k] - p[0]))
        j = min(range(len(grid.zs)), key=lambda k: abs(grid.zs[k] - p[1]))
        out.append((i, j))
    return out


def spans_between(junctions, length, clear):
    """The stretches of a street between its junctions (and out to its ends), `clear` metres off each."""
    cuts = [-1e9] + sorted(junctions) + [1e9]
    out = []
    for a, b in zip(cuts, cuts[1:]):
        lo, hi = max(0.0, a + clear), min(length, b - clear)
        if hi - lo > 1.0:
            out.append((lo, hi))
    return out


def off_rings(spans, rings):
    """Spans cut back to stay RING_CLEAR off the roundabouts at these distances along the street."""
    out = []
    for lo, hi in spans:
        for rd in rings:
            if abs(lo - rd) < RING_CLEAR:
                lo = rd + RING_CLEAR
            if abs(hi - rd) < RING_CLEAR:
                hi = rd - RING_CLEAR
        if hi - lo > 1.0:
            out.append((lo, hi))
    return out


def near_any(p, items, r):
    return any(dist(p, q) < r for q in items)


def build(grid, routes, extra_clear=(), places=(), walkable=None):
    """The scene objects of one grid: ground, roads, markings, pavements, buildings, trees, lamps,
    parked cars, and the named places given (scene objects, already built). The pavement pieces
    that `walkable(street start, heading, from, to, lateral)` picks are walkable surfaces."""
    name = grid.name
    # The corner lots of a roundabout stay open: its disc reaches past the building lines.
    clear = grid.keep_clear + list(extra_clear) + [p + (RING_PAVED + 2.0,) for p in grid.roundabout_points()]
    x0, x1, z0, z1 = grid.bounds(RUN_OUT)
    ground = obj("Ground" + name, pos=((x0 + x1) / 2, GROUND - 0.5, (z0 + z1) / 2),
                 comps=[comp("BoxCollider", size=[x1 - x0, 1.0, z1 - z0])],
                 children=[mesh("Surface", "box", "Grass", scale=(x1 - x0, 1, z1 - z0))])
    # Bays, per street side: (street heading family, street coordinate, side sign, along from, to).
    bays = []
    keep_free = []  # points where nothing may stand in the parking strip (bays, gates, route starts)
    for r in routes:
        if r.grid is not grid:
            continue
        for k, d, p, h in r.bay_frames:
            c = r.at(k, d, BAY_LAT - LANE)
            bays.append((c, h))
            for s in range(-3, 3):
                keep_free.append(r.at(k, d + s * 12.0, BAY_LAT - LANE))
        for p, h in r.gates:
            keep_free.append(p)
        keep_free.append(r.start_pose[0])
        keep_free.append(r.finish[0])
    roads, marks, paves, blds, props, cars = [], [], [], [], [], []
    n = 0
    for si, (sname, s, h, length, juncs) in enumerate(street_lines(grid)):
        props_side = 1.0 if si % 2 else -1.0
        mid = offset(s, h, length / 2)
        y_off = 0.004 if h == 0.0 else 0.0  # the crossing streets do not fight over one plane
        roads.append(obj("Road%s%s" % (name, sname), pos=(mid[0], GROUND + 0.01 + y_off, mid[1]), rot=(0, h, 0),
                         children=[mesh("Asphalt", "box", "Road", scale=(2 * HALF, 0.02, length))]))
        rings = [d for d, q in zip(juncs, street_nodes(grid, h, s, juncs)) if q in grid.roundabouts]
        for a, b in off_rings(spans_between(juncs, length, HALF + 1.0), rings):
            c = offset(s, h, (a + b) / 2)
            seg = b - a
            # The centre line, the lane's edge toward the parking strip on both sides, and a stop
            # line across the lane that meets each junction (none where the street runs out). Each
            # is placed in the town directly, not under an object per stretch: a town has hundreds
            # of stretches, and every object is paid for on each load of the scene.
            lines = [("Centre", "RoadLine", (0, 0, 0), (0.22, 0.02, seg)),
                     ("EdgeR", "LaneEdge", (EDGE, 0, 0), (0.14, 0.02, seg)),
                     ("EdgeL", "LaneEdge", (-EDGE, 0, 0), (0.14, 0.02, seg))]
            if any(abs(b + HALF + 1.0 - jd) < 0.5 or abs(b + RING_CLEAR - jd) < 0.5 for jd in juncs):
                lines.append(("StopAhead", "StopLine", (EDGE / 2, 0.002, seg / 2 - 0.3), (EDGE, 0.02, 0.5)))
            if any(abs(a - HALF - 1.0 - jd) < 0.5 or abs(a - RING_CLEAR - jd) < 0.5 for jd in juncs):
                lines.append(("StopBack", "StopLine", (-EDGE / 2, 0.002, -seg / 2 + 0.3), (EDGE, 0.02, 0.5)))
            for lname, material, (lx, ly, lz), lscale in lines:
                w = offset(c, h, lz, lx)
                marks.append(mesh("%s%s%s_%d" % (lname, name, sname, int(a)), "box", material,
                                  pos=(w[0], GROUND + 0.03 + ly, w[1]), rot=(0, h, 0), scale=lscale))
        # Pavements: the streets along x carry the corner squares, those along z stop at them.
        pclear = 0.0 if h == 90.0 else HALF + PAVE
        for a, b in off_rings(spans_between(juncs, length, pclear if h == 0.0 else HALF), rings):
            for side in (-1.0, 1.0):
                pieces = [(a, b, 0.0)]
                for bc, bh in bays:
                    # A bay on this side of this street: cut it out of the pavement.
                    lat = (bc[0] - s[0]) * right_of(h)[0] + (bc[1] - s[1]) * right_of(h)[1]
                    if abs(lat - side * BAY_LAT) > 1.0:
                        continue
                    along_b = (bc[0] - s[0]) * fwd(h)[0] + (bc[1] - s[1]) * fwd(h)[1]
                    lo, hi = along_b - BAY_LEN + 2 - TAPER / 2, along_b + 4
                    nxt = []
                    for pa, pb, dep in pieces:
                        if hi <= pa or lo >= pb or dep:
                            nxt.append((pa, pb, dep))
                            continue
                        if lo > pa:
                            nxt.append((pa, lo, 0.0))
                        nxt.append((max(pa, lo), min(pb, hi), BAY_DEPTH))
                        if hi < pb:
                            nxt.append((hi, pb, 0.0))
                    pieces = nxt
                for pa, pb, dep in pieces:
                    w = PAVE - dep
                    lat = side * (HALF + dep + w / 2)
                    c = offset(s, h, (pa + pb) / 2, lat)
                    n += 1
                    walk = [comp("NavSurface")] if walkable and walkable(s, h, pa, pb, lat) else []
                    paves.append(obj("Pavement%d" % n, pos=(c[0], GROUND + KERB_H / 2, c[1]), rot=(0, h, 0),
                                     comps=[solid(1, 1, 1),
                                            comp("MeshRenderer", mesh="box", material="Pavement")] + walk,
                                     scale=(w, KERB_H, pb - pa)))
                    if dep:
                        # The bay's own asphalt, where the pavement steps back.
                        bc = offset(s, h, (pa + pb) / 2, side * (HALF + dep / 2))
                        roads.append(obj("Bay%d" % n, pos=(bc[0], GROUND + 0.012, bc[1]), rot=(0, h, 0),
                                         scale=(dep, 0.02, pb - pa), comps=[comp("MeshRenderer", mesh="box", material="Road")]))
                    if dep or side != props_side:
                        continue
                    # Trees and lamps stand at the back of the pavement, clear of the junctions.
                    step = 56.0
                    t = pa + 14.0 + hash01(sname, side, int(pa)) * 8.0
                    while t < pb - 14.0:
                        p = offset(s, h, t, side * (HALF + PAVE - 1.0))
                        if not near_any(p, [(q[0], q[1]) for q in clear], 6.0):
                            n += 1
                            if hash01(n, "tree") < 0.55:
                                props.append(obj("Tree%d" % n, template="Tree", pos=(p[0], GROUND + KERB_H, p[1])))
                            else:
                                props.append(obj("Lamp%d" % n, pos=(p[0], GROUND + KERB_H, p[1]),
                                                 rot=(0, h + (180 if side > 0 else 0), 0),
                                                 comps=[solid(0.25, 6.0, 0.25, (0, 3.0, 0)),
                                                        comp("ModelRenderer", model="lamp")]))
                        t += step
        # Parked cars in the parking strips, away from junctions, bays, gates and starts.
        for a, b in spans_between(juncs, length, 26.0):
            for side in (-1.0, 1.0):
                t = a + hash01(sname, side, "car") * 30.0
                while t < b:
                    p = offset(s, h, t, side * PARK)
                    if not near_any(p, keep_free, 16.0) and hash01(sname, side, int(t)) < 0.2:
                        n += 1
                        cars.append(parked_car("Parked%d" % n, p, h if side > 0 else h + 180.0, n))
                    t += 14.0 + hash01(n, t) * 30.0
    for i, j in grid.roundabouts:
        roads.append(roundabout("Roundabout%s%d_%d" % (name, i, j), grid.node(i, j)))
    # Buildings along each block's four sides.
    for i in range(len(grid.xs) - 1):
        for j in range(len(grid.zs) - 1):
            bx0, bx1 = grid.xs[i] + SETBACK, grid.xs[i + 1] - SETBACK
            bz0, bz1 = grid.zs[j] + SETBACK, grid.zs[j + 1] - SETBACK
            blds += block_buildings(clear, "%s%d_%d" % (name, i, j), bx0, bx1, bz0, bz1)
    return [ground,
            obj("Roads" + name, children=roads + marks),
            obj("Pavements" + name, children=paves),
            obj("Buildings" + name, children=blds),
            obj("Street" + name, children=props),
            obj("Parked" + name, children=cars)] + ([obj("Places" + name, children=list(places))] if places else [])


MATS = ["BuildingA", "BuildingB", "BuildingC"]


def block_buildings(clear, key, x0, x1, z0, z1):
    out = []
    w, d = x1 - x0, z1 - z0
    if w < 20 or d < 20:
        return out
    deep = min(20.0, d / 2 - 2)
    # North and south rows run the block's full width; east and west rows fill between them.
    rows = [("S", (x0, z0), 90.0, w, deep), ("N", (x1, z1), 270.0, w, deep)]
    side_len = d - 2 * deep - 4
    if side_len > 14:
        rows += [("W", (x0, z1 - deep - 2), 180.0, side_len, min(18.0, w / 2 - 2)),
                 ("E", (x1, z0 + deep + 2), 0.0, side_len, min(18.0, w / 2 - 2))]
    for tag, origin, h, length, depth in rows:
        # Lots along the row, which runs along heading h with the block on its left.
        t = 0.0
        k = 0
        while t < length - 8:
            lot = 30.0 + hash01(key, tag, k) * 28.0
            lot = min(lot, length - t)
            if length - t - lot < 12:
                lot = length - t
            gap = 2.0 + hash01(key, tag, k, "g") * 4.0
            bw = lot - gap
            bd = depth * (0.7 + 0.3 * hash01(key, tag, k, "d"))
            ht = 8.0 + hash01(key, tag, k, "h") ** 1.6 * 34.0
            c = offset(origin, h, t + bw / 2, -bd / 2)
            if bw > 6 and all(dist(c, (q[0], q[1])) > q[2] + max(bw, bd) / 2 for q in clear):
                out.append(building("Building%s%s%d" % (key, tag, k), c, h, bw, bd, ht,
                                    MATS[int(hash01(key, tag, k, "m") * 3)]))
            t += lot
            k += 1
    return out


def building(name, c, h, w, d, ht, mat):
    # Turned to the row's heading: the box's local z runs along the street, x into the block.
    return obj(name, pos=(c[0], GROUND + ht / 2, c[1]), rot=(0, h, 0), scale=(d, ht, w),
               comps=[solid(1, 1, 1), comp("MeshRenderer", mesh="box", material=mat)])


CAR_MATS = ["CarRed", "CarBlue", "TrainingWhite", "SchoolYellow", "CityGreen"]


def car_body(material):
    return [common.model("Model", "car", [material])]


def parked_car(name, p, h, n):
    return obj(name, pos=(p[0], GROUND, p[1]), rot=(0, h, 0), comps=[solid(1.9, 1.8, 4.2, (0, 0.9, 0))],
               children=car_body(CAR_MATS[n % len(CAR_MATS)]))


# ----- traffic ------------------------------------------------------------------------------------

def block_loop(grid, i, j):
    """Waypoints of a car going round block (i, j) clockwise in the right lane, with a point before
    and after every corner so that it turns close to the kerb."""
    xa, xb, za, zb = grid.xs[i], grid.xs[i + 1], grid.zs[j], grid.zs[j + 1]
    # North along x = xa (lane east of it), east along z = zb (lane south of it), south along
    # x = xb (lane west of it), west along z = za (lane north of it).
    ca, cb, cc, cd = (xa + LANE, zb - LANE), (xb - LANE, zb - LANE), (xb - LANE, za + LANE), (xa + LANE, za + LANE)
    pts = []
    for corner, before, after in [(ca, 0.0, 90.0), (cb, 90.0, 180.0), (cc, 180.0, 270.0), (cd, 270.0, 0.0)]:
        pts.append(offset(corner, before, -7.0))
        pts.append(offset(corner, after, 7.0))
    return pts


def traffic_car(name, loop_path, points, start_index, material, speed):
    n = len(points)
    first = points[start_index % n]
    nxt = points[(start_index + 1) % n]
    order = [(start_index + 1 + k) % n for k in range(n)]
    return obj(name, pos=(first[0], GROUND, first[1]), rot=(0, heading_of(first, nxt), 0),
               comps=[comp("TrafficCar", startDelay=4.0),
                      comp("Waypoints", waypoints=["%s/W%d" % (loop_path, k) for k in order],
                           minDist=1.2, speed=speed),
                      comp("Rigidbody", isKinematic=True, useGravity=False),
                      comp("BoxCollider", size=[1.9, 1.8, 4.2], center=[0, 0.9, 0])],
               children=car_body(material))


# ----- the twenty routes --------------------------------------------------------------------------

class Level:
    def __init__(self, route, patient=None, cones=(), barriers=()):
        self.route = route
        self.patient = patient        # (leg, metres) where the ambulance meets its patient
        self.cones = list(cones)      # (leg, metres, side from the lane): "hurdle" triggers
        self.barriers = list(barriers)  # the same for solid "Failed" barriers


# Boarding poses of levels 5, 7 and 9 (x, z, heading): the route runs through each.
POSE = {5: (2903.2, 3300.4, 170.5), 7: (5477.1, -1681.6, -8.255), 9: (5502.2, -1638.5, 263.062)}


def level_routes():
    N, S = NORTH, SOUTH
    L = {}
    # Training: a straight tutorial, then corners, cones and barriers.
    L[0] = Level(Route(N, [(0, 4), (3, 4)], -65, 175, fixed_gates=[60, 120, 180]))
    L[1] = Level(Route(N, [(3, 3), (5, 3), (5, 5), (7, 5)], 30, 90),
                 cones=[(0, 120, -2.5)], barriers=[(1, 90, 3.3)])
    L[2] = Level(Route(N, [(1, 2), (1, 3), (3, 3), (3, 4), (4, 4)], 30, 100),
                 cones=[(0, 110, -2.5), (1, 200, -2.5)], barriers=[(1, 90, 3.3)])
    L[3] = Level(Route(N, [(6, 1), (6, 2), (4, 2), (4, 4), (6, 4), (6, 6)], 20, 120),
                 cones=[(1, 90, -2.5), (2, 110, -2.5), (3, 200, -2.5)], barriers=[(2, 260, 3.3), (4, 60, 3.3)])
    L[4] = Level(Route(N, [(8, 3), (6, 3), (6, 5), (4, 5), (4, 4), (2, 4), (2, 6)], 20, 120),
                 cones=[(0, 110, -2.5), (2, 200, -2.5), (4, 100, -2.5), (5, 90, -2.5)],
                 barriers=[(1, 90, 3.3), (4, 200, 3.3), (5, 200, 3.3)])
    # School: a stop in a bay on every route, tight corners.
    L[5] = Level(Route(N, [(4, 4), (2, 4), (2, 2), (0, 2)], 30, 100, bays=[(1, 306.0)], pose=POSE[5][:2]),
                 cones=[(0, 120, -2.5)])
    L[6] = Level(Route(N, [(7, 2), (7, 4), (5, 4), (5, 5), (4, 5)], 30, 110, bays=[(0, 180.0)]),
                 cones=[(1, 120, -2.5)], barriers=[(1, 200, 3.3)])
    L[7] = Level(Route(S, [(2, 0), (2, 4), (0, 4), (0, 5), (1, 5), (1, 6)], 30, 100, bays=[(0, 415.0)], pose=POSE[7][:2]),
                 cones=[(0, 120, -2.5), (1, 120, -2.5)], barriers=[(1, 200, 3.3)])
    L[8] = Level(Route(N, [(0, 0), (0, 2), (2, 2), (2, 3), (4, 3), (4, 5), (5, 5)], 30, 100, bays=[(1, 230.0)]),
                 cones=[(0, 120, -2.5), (3, 200, -2.5), (4, 120, -2.5)], barriers=[(4, 200, 3.3)])
    L[9] = Level(Route(S, [(5, 0), (5, 2), (4, 2), (4, 3), (1, 3), (1, 5), (3, 5), (3, 6)], 30, 100,
                       bays=[(3, 269.0)], pose=POSE[9][:2]),
                 cones=[(0, 130, -2.5), (4, 100, -2.5), (5, 200, -2.5)], barriers=[(0, 200, 3.3), (4, 200, 3.3)])
    # Ambulance: the patient waits half-way along the route.
    L[10] = Level(Route(S, [(0, 2), (2, 2), (2, 4), (4, 4)], 30, 120), patient=(1, 60.0),
                  cones=[(0, 120, -2.5)])
    L[11] = Level(Route(S, [(5, 5), (3, 5), (3, 3), (1, 3), (1, 2)], 30, 100), patient=(1, 190.0),
                  cones=[(0, 120, -2.5), (2, 220, -2.5)], barriers=[(0, 200, 3.3)])
    L[12] = Level(Route(S, [(2, 0), (2, 4), (0, 4), (0, 5), (1, 5), (1, 6)], 30, 100), patient=(0, 380.0),
                  cones=[(0, 220, -2.5), (1, 120, -2.5)], barriers=[(1, 200, 3.3)])
    L[13] = Level(Route(N, [(0, 6), (0, 4), (2, 4), (2, 3), (4, 3), (4, 1), (6, 1)], 30, 120), patient=(3, 190.0),
                  cones=[(0, 120, -2.5), (1, 200, -2.5), (4, 100, -2.5)], barriers=[(4, 260, 3.3), (5, 90, 3.3)])
    L[14] = Level(Route(S, [(5, 0), (5, 1), (3, 1), (3, 4), (1, 4), (1, 6), (3, 6)], 20, 200), patient=(2, 340.0),
                  cones=[(1, 120, -2.5), (2, 100, -2.5), (3, 200, -2.5), (4, 120, -2.5)],
                  barriers=[(2, 230, 3.3), (4, 200, 3.3), (5, 100, 3.3)])
    # Passenger bus: one stop where the passenger walks to the door, more where passengers wait at
    # the kerb and board as the door comes by.
    L[15] = Level(Route(N, [(8, 2), (6, 2), (6, 4), (8, 4)], 30, 100, bays=[(0, 200.0), (1, 150.0)]),
                  cones=[(2, 120, -2.5)])
    L[16] = Level(Route(N, [(2, 0), (2, 2), (4, 2), (4, 3), (6, 3)], 30, 120, bays=[(0, 200.0), (1, 210.0)]),
                  cones=[(1, 90, -2.5), (3, 60, -2.5)], barriers=[(2, 110, 3.3)])
    L[17] = Level(Route(S, [(0, 0), (0, 2), (2, 2), (2, 3), (4, 3), (4, 5)], 30, 120, bays=[(0, 200.0), (3, 200.0)]),
                  cones=[(1, 120, -2.5), (4, 120, -2.5)], barriers=[(1, 200, 3.3)])
    L[18] = Level(Route(S, [(5, 6), (5, 4), (3, 4), (3, 2), (1, 2), (1, 0)], 30, 130, bays=[(0, 190.0), (2, 200.0)]),
                  cones=[(1, 120, -2.5), (3, 120, -2.5), (4, 60, -2.5)], barriers=[(1, 200, 3.3), (3, 200, 3.3)])
    L[19] = Level(Route(N, [(8, 6), (8, 4), (6, 4), (6, 5), (4, 5), (4, 3), (2, 3), (2, 1)], 30, 120,
                        bays=[(0, 190.0), (3, 200.0), (5, 200.0)]),
                  cones=[(1, 120, -2.5), (4, 100, -2.5), (6, 120, -2.5)], barriers=[(1, 200, 3.3), (4, 200, 3.3), (6, 250, 3.3)])
    return L


if __name__ == "__main__":
    for k, lv in sorted(level_routes().items()):
        r = lv.route
        print("level %2d: %5.0f m, %d corners, %d roundabouts, %d gates, %d bays" % (
            k, r.length, r.corners, r.roundabouts, len(r.gates), len(r.bay_frames)))
