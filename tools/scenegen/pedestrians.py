"""People walking a pavement of the town, on the navigation mesh: the pavement along one side of
one street is a walkable surface (`NavSurface`), and each walker's navigation agent takes it up
and down, pausing at either end and passing the others. Walkers are
solid (a kinematic body): a bus that mounts the kerb runs into them, never through them.

One pavement only, on purpose: the mesh is baked when the scene loads, over the bounds of every
walkable surface, at a cell size of 20 cm; a long thin strip keeps the bake to a few
milliseconds, where both sides of the street (the road between them counted) cost five times that.
"""
import town
from common import obj, comp, person
from town import GROUND, HALF, PAVE, KERB_H, offset, dist

# The street the people walk: the grid, the street (x or z), its index and the junctions (indices
# along it) that bound the stretch; and the side (1: right of the way from the first junction to
# the second) whose pavement they walk: here the one in front of a school.
WALK = (town.NORTH, "Z", 5, 4, 5)
SIDE = 1.0
SHIRTS = ["ShirtA", "ShirtB", "Nurse", "CityGreen", "SchoolYellow", "TrainingBlue"]


def stretch():
    """(start (x, z), heading, length) of the walked stretch's centre line, junction to junction."""
    grid, axis, k, a, b = WALK
    if axis == "Z":
        p, q = (grid.xs[a], grid.zs[k]), (grid.xs[b], grid.zs[k])
    else:
        p, q = (grid.xs[k], grid.zs[a]), (grid.xs[k], grid.zs[b])
    return p, town.heading_of(p, q), dist(p, q)


def walkable(street_start, h, along_a, along_b, lateral):
    """Whether a pavement piece (on the street from street_start along h, between along_a and
    along_b, centred `lateral` off the centre line) is part of the walked stretch."""
    p, wh, length = stretch()
    if abs((h - wh) % 180.0) > 0.5:
        return False
    f, r = town.fwd(wh), town.right_of(wh)
    # The piece's middle, in the stretch's frame.
    c = offset(street_start, h, (along_a + along_b) / 2, lateral)
    u = (c[0] - p[0]) * f[0] + (c[1] - p[1]) * f[1]
    v = (c[0] - p[0]) * r[0] + (c[1] - p[1]) * r[1]
    return -1.0 < u < length + 1.0 and HALF < v * SIDE < HALF + PAVE


def build(count=4):
    p, h, length = stretch()
    grid = WALK[0]
    path = "/Scenery/Pedestrians%s" % grid.name
    ends, walkers = [], []
    # The turning points: near either end of each side's pavement, on two lines so that walkers
    # going opposite ways tend to keep apart (the crowd steers them round each other anyway).
    lo, hi = HALF + 4.0, length - HALF - 4.0
    for line in (0, 1):
        lat = SIDE * (HALF + 1.3 + 2.2 * line)
        ends.append([offset(p, h, lo, lat), offset(p, h, hi, lat)])
    points = []
    for n, (a, b) in enumerate(ends):
        points += [obj("P%dA" % n, pos=(a[0], GROUND + KERB_H, a[1])), obj("P%dB" % n, pos=(b[0], GROUND + KERB_H, b[1]))]
    for w in range(count):
        line = w % len(ends)
        a, b = ends[line]
        t = 0.15 + 0.7 * town.hash01("walker", w)
        at = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        walkers.append(obj("Walker%d" % w, pos=(at[0], GROUND + KERB_H, at[1]), rot=(0, h if w % 2 else h + 180.0, 0),
                           comps=[comp("Rigidbody", isKinematic=True, useGravity=False),
                                  comp("BoxCollider", size=[0.6, 1.8, 0.6], center=[0, 0.9, 0]),
                                  comp("Animator"),
                                  comp("NavAgent", speed=1.1 + 0.5 * town.hash01("pace", w), radius=0.35),
                                  comp("Pedestrian", points=["%s/Walk/P%dA" % (path, line), "%s/Walk/P%dB" % (path, line)],
                                       target=w % 2, pause=5.0)],
                           children=[person("Figure", SHIRTS[w % len(SHIRTS)], "Skin")]))
    return obj("Pedestrians" + grid.name, children=[obj("Walk", children=points)] + walkers)
