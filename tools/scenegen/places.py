"""The town's named places: the depot the buses leave from, and at the end of every route of a
mode the building that mode drives to: a school for the school bus, a hospital for the
ambulance, a terminus for the passenger bus. Each is built so it is told apart from the plain
buildings at a glance (its own colours, a tower, a cross, a canopy) and is solid like them.

A place stands on the bus's kerb side behind the pavement, facing the finish gate; the lots of
plain buildings it would overlap are left empty (see `clearings`).
"""
import town
from common import obj, comp, mesh
from town import GROUND, offset, solid

# Frontage along the street and depth into the block of each kind of place.
SIZE = {"School": (40.0, 18.0), "Hospital": (38.0, 18.0), "Terminus": (44.0, 16.0)}
# Where a place's front stands, from the street's centre line.
FRONT = town.SETBACK + 0.5


def walled(name, material, pos, scale, rot=None):
    m = mesh(name, "box", material, pos=pos, scale=scale, rot=rot)
    m.setdefault("components", []).append(solid(1, 1, 1))
    return m


def school(w):
    d = SIZE["School"][1]
    # Local frame: +z along the street, -x toward it (the front), +x into the block.
    return [walled("Hall", "SchoolYellow", (0, 5.0, 0), (d, 10.0, w)),
            mesh("Roof", "box", "TrainingRed", pos=(0, 10.3, 0), scale=(d + 0.6, 0.6, w + 0.6)),
            walled("Tower", "SchoolYellow", (-d / 2 + 3.0, 8.0, 0), (6.0, 16.0, 6.0)),
            mesh("TowerRoof", "box", "TrainingRed", pos=(-d / 2 + 3.0, 16.4, 0), scale=(6.6, 0.8, 6.6)),
            mesh("Clock", "cylinder", "BarrierWhite", pos=(-d / 2 - 0.05, 13.0, 0), rot=(0, 0, 90), scale=(3.0, 0.1, 3.0)),
            mesh("Hand", "box", "SchoolBlack", pos=(-d / 2 - 0.12, 13.6, 0), scale=(0.05, 1.2, 0.18)),
            mesh("Door", "box", "SchoolBlack", pos=(-d / 2 - 0.05, 1.6, 6.0), scale=(0.1, 3.2, 3.0)),
            mesh("Windows", "box", "Window", pos=(-d / 2 - 0.05, 6.0, -8.0), scale=(0.1, 2.0, 14.0))]


def hospital(w):
    d = SIZE["Hospital"][1]
    return [walled("Wing", "AmbulanceWhite", (0, 6.0, 0), (d, 12.0, w)),
            walled("Tower", "AmbulanceWhite", (2.0, 14.0, -6.0), (d - 6.0, 28.0, 16.0)),
            mesh("Windows", "box", "Window", pos=(-d / 2 - 0.05, 7.0, 6.0), scale=(0.1, 2.5, 20.0)),
            mesh("CrossH", "box", "AmbulanceRed", pos=(-d / 2 + 2.9, 22.0, -6.0), scale=(0.2, 2.0, 7.0)),
            mesh("CrossV", "box", "AmbulanceRed", pos=(-d / 2 + 2.9, 22.0, -6.0), scale=(0.2, 7.0, 2.0)),
            # The covered entrance the ambulances pull up to.
            mesh("Porch", "box", "AmbulanceRed", pos=(-d / 2 - 2.0, 4.2, 10.0), scale=(4.0, 0.4, 10.0)),
            walled("PorchPost", "CityGrey", (-d / 2 - 3.6, 2.1, 10.0), (0.3, 4.2, 0.3))]


def terminus(w):
    d = SIZE["Terminus"][1]
    # The hall fills the back of the lot; its glass front is at x = -2.
    kids = [walled("Hall", "CityGreen", (3.0, 3.5, 0), (10.0, 7.0, w)),
            mesh("HallRoof", "box", "CityGrey", pos=(3.0, 7.2, 0), scale=(11.0, 0.4, w + 1.0)),
            mesh("Glass", "box", "Window", pos=(-2.05, 3.0, 0), scale=(0.1, 3.5, w - 6.0)),
            # The canopy reaches from the hall out over the back of the pavement, on its posts.
            mesh("Canopy", "box", "CityGreen", pos=(-6.0, 4.6, 0), scale=(8.0, 0.35, w)),
            mesh("Board", "box", "Destination", pos=(-9.9, 4.0, 0), scale=(0.15, 0.6, 8.0))]
    for i, z in enumerate((-w / 2 + 2, -w / 6, w / 6, w / 2 - 2)):
        kids.append(walled("Post%d" % i, "CityGrey", (-9.3, 2.3, z), (0.3, 4.6, 0.3)))
    return kids


BUILDERS = {"School": school, "Hospital": hospital, "Terminus": terminus}


def fit_along(grid, h, c, w):
    """The place's centre slid along its street so that it stays between the crossing streets'
    building lines, and the frontage it then has room for."""
    ew = h in (90.0, 270.0)
    along = c[0] if ew else c[1]
    cross = grid.xs if ew else grid.zs
    lo = max([q + town.SETBACK for q in cross if q < along], default=along - 200.0)
    hi = min([q - town.SETBACK for q in cross if q > along], default=along + 200.0)
    w = min(w, hi - lo)
    along = min(max(along, lo + w / 2), hi - w / 2)
    return ((along, c[1]) if ew else (c[0], along)), w


def overlaps(a, b):
    (ca, ha, wa, da), (cb, hb, wb, db) = a, b
    return town.dist(ca, cb) < (max(wa, da) + max(wb, db)) / 2


def place_frames(levels, kinds):
    """(kind, grid, centre, street heading, frontage) of each route's place. `kinds` maps a level
    to the kind of place its route drives to (levels missing from it end at no place). A place
    goes on the bus's kerb side; where another place already stands there (two routes share an
    end), across the street; where both sides are taken, the route shares the place it found."""
    out = []
    for L, lv in sorted(levels.items()):
        kind = kinds.get(L)
        if kind is None:
            continue
        r = lv.route
        fin, h = r.finish
        w, d = SIZE[kind]
        for side in (1.0, -1.0):
            # The finish gate sits in front of the place's door, a little short of its middle.
            c, fw = fit_along(r.grid, h, offset(fin, h, 6.0, side * (FRONT + d / 2)), w)
            fh = h if side > 0 else (h + 180.0) % 360.0
            if not any(g is r.grid and overlaps((c, fh, fw, d), (c2, h2, w2, SIZE[k2][1]))
                       for k2, g, c2, h2, w2 in out):
                out.append((kind, r.grid, c, fh, fw))
                break
    return out


def clearings(frames):
    """The keep-clear circles (x, z, radius) the plain buildings leave empty for the places."""
    out = []
    for kind, grid, c, h, w in frames:
        d = SIZE[kind][1]
        out.append((grid, (c[0], c[1], max(w, d) / 2 + 1.0)))
    return out


def build(frames, grid):
    out = []
    count = {}
    for kind, g, c, h, w in frames:
        if g is not grid:
            continue
        count[kind] = count.get(kind, 0) + 1
        name = kind if count[kind] == 1 else "%s%d" % (kind, count[kind])
        # Turned to the street's heading: +z runs along the street, -x faces it.
        out.append(obj(name, tag="Place", pos=(c[0], GROUND, c[1]), rot=(0, h, 0), children=BUILDERS[kind](w)))
    return out


# The depot hall, beside the bus parked at DEPOT facing east: the hall's frame is the bus's, +z
# east along the bus, +x to the south. The bus stands at the open north side, under the eaves;
# the hall keeps clear of the street west of it.
DEPOT_HALL = (2.0, 14.0, -4.0, 24.0)   # local x from, to; z from, to


def depot_clearing(pos):
    x0, x1, z0, z1 = DEPOT_HALL
    return (pos[0] + (z0 + z1) / 2, pos[2] - (x0 + x1) / 2, 18.0)


def depot(pos):
    x0, x1, z0, z1 = DEPOT_HALL
    cx, cz, lx, lz = (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0
    kids = [walled("Back", "Garage", (x1, 4.0, cz), (0.5, 8.0, lz)),
            walled("SideW", "Garage", (cx, 4.0, z0), (lx, 8.0, 0.5)),
            walled("SideE", "Garage", (cx, 4.0, z1), (lx, 8.0, 0.5)),
            mesh("Roof", "box", "CityGrey", pos=(cx - 2.0, 8.2, cz), scale=(lx + 4.0, 0.4, lz + 1.0)),
            mesh("Band", "box", "SchoolYellow", pos=(x0 - 4.0, 7.4, cz), scale=(0.3, 1.2, lz)),
            mesh("DoorA", "box", "SchoolBlack", pos=(x1 - 0.3, 3.0, cz - 7.0), scale=(0.1, 6.0, 12.0)),
            mesh("DoorB", "box", "SchoolBlack", pos=(x1 - 0.3, 3.0, cz + 7.0), scale=(0.1, 6.0, 12.0))]
    return obj("DepotHall", tag="Place", pos=(pos[0], GROUND, pos[2]), rot=(0, 90, 0), children=kids)
