"""The two gameplay scenes: "GamePlayScene" (all 20 levels, run by GameManager) and "GamePlayScene01"
(the first-run level, run by GameManager1 with bus 3 in level 15).

The town has two clusters of streets on flat ground whose top is at y = 50: a north cluster around
the avenues x = 2903 and z = 3598.3, and a south cluster around the roads x = 5477 and z = -1638.5.
The poses the game code places the bus at after boarding lie on these roads, so every level's route
is a straight road: start pose, checkpoints about 60 m apart, then the finish of the level's mode.

"GamePlayScene" also holds /Buses/DefaultBus, a drivable bus parked in the depot: when the menu launches a
level with a bus of another mode no intro switches a bus on, and the level manager places this one.
"""
import math

import common
import pedestrians
import places
import town
from common import obj, comp, mesh, label, button, panel, canvas, call, image, write
from buses import BUS_MATERIALS, body_parts, indicator_lamps, wing_parts
from common import plated, person
import effect_parts as fx
import table
from table import TRAINING, SCHOOL, AMBULANCE, PASSENGER, LEVEL_COUNT, BUS_COUNT


def button(*args, **kw):
    # Plain buttons are drawn light grey: their labels need a dark ink to be read.
    kw.setdefault("text_color", (0.08, 0.1, 0.18, 1))
    return common.button(*args, **kw)

GROUND = 50.0          # top of the drivable ground
START_Y = GROUND + 0.6  # start poses: the bus settles on its wheels from just above the road
REST_Y = GROUND + 0.13  # where a bus comes to rest on its suspension (a parked kinematic bus)
FULL = dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))

# ----- geometry helpers ---------------------------------------------------------------------------


def fwd(h):
    r = math.radians(h)
    return (math.sin(r), math.cos(r))


def right(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


def along(p, h, d, side=0.0):
    f, s = fwd(h), right(h)
    return (p[0] + f[0] * d + s[0] * side, p[1] + f[1] * d + s[1] * side)


def look_euler(frm, to):
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0)


def at(p, y):
    return (p[0], y, p[1])


# ----- levels ------------------------------------------------------------------------------------
# The routes are walks over the town's streets (town.py); the poses the game code puts the bus at
# after boarding (levels 5, 7, 9) lie on them, in the lane the route drives.
MODE_FINISH = [table.mode_of_level(L).finish_tag for L in range(LEVEL_COUNT)]
SLOT = {5: 0, 6: 1, 7: 2, 8: 4, 9: 6, 10: 12, 11: 13, 12: 14, 13: 15, 14: 16, 15: 7, 16: 8, 17: 9, 18: 10, 19: 11}
STOP_LEVELS = set(SCHOOL.levels) | set(PASSENGER.levels)
AMBULANCE_LEVELS = set(AMBULANCE.levels)
DROP_LEVELS = {16, 18}
LEVELS = town.level_routes()
PLANS = [dict(start=LEVELS[L].route.start_pose[0], h=LEVELS[L].route.start_pose[1]) for L in range(LEVEL_COUNT)]


def on_route(L, k, d, side=0.0):
    """A point of level L's route: leg k, d metres past the leg's first junction, `side` metres
    right of the lane; and the leg's heading."""
    r = LEVELS[L].route
    return r.at(k, d, side), r.heads[k]


# ----- materials ---------------------------------------------------------------------------------


def materials():
    m = dict(BUS_MATERIALS)
    m.update({
        "Sky": {"color": [0.45, 0.68, 0.95, 1], "unlit": True},
        "SkyFestive": {"color": [0.12, 0.1, 0.3, 1], "unlit": True},
        "Grass": {"color": [0.3, 0.6, 0.25, 1], "texture": "grass", "tile": [6, 6]},
        "Road": {"color": [0.28, 0.28, 0.3, 1], "texture": "asphalt", "tile": [0, 8]},
        "RoadLine": {"color": [0.95, 0.95, 0.9, 1], "texture": "roadline", "tile": [0, 8]},
        "Pavement": {"color": [0.65, 0.64, 0.6, 1], "texture": "pavement", "tile": [2, 2]},
        "BuildingA": {"color": [0.8, 0.72, 0.6, 1], "texture": "facade", "tile": [4, 3.5]},
        "BuildingB": {"color": [0.6, 0.65, 0.72, 1], "texture": "facade", "tile": [4, 3.5]},
        "BuildingC": {"color": [0.75, 0.5, 0.42, 1], "texture": "facade", "tile": [4, 3.5]},
        "Window": {"color": [0.3, 0.45, 0.6, 1], "texture": "curtainwall", "tile": [2, 1.75]},
        "Trunk": {"color": [0.4, 0.28, 0.15, 1], "texture": "bark", "tile": [1, 2]},
        "Leaves": {"color": [0.15, 0.5, 0.2, 1], "texture": "leaves", "tile": [2, 2]},
        "Checkpoint": {"color": [0.1, 0.9, 0.3, 1], "unlit": True},
        "FinishGold": {"color": [1.0, 0.8, 0.1, 1], "unlit": True},
        "Barrier": {"color": [0.9, 0.1, 0.1, 1]},
        "BarrierWhite": {"color": [0.95, 0.95, 0.95, 1]},
        "Cone": {"color": [1.0, 0.45, 0.0, 1]},
        "Skin": {"color": [0.9, 0.72, 0.58, 1]},
        "ShirtA": {"color": [0.2, 0.4, 0.85, 1]},
        "ShirtB": {"color": [0.85, 0.25, 0.3, 1]},
        "Nurse": {"color": [0.9, 0.95, 1.0, 1]},
        "Stretcher": {"color": [0.8, 0.8, 0.85, 1]},
        "Shelter": {"color": [0.2, 0.5, 0.75, 1], "texture": "curtainwall", "tile": [2, 1.75]},
        "Coin": {"color": [1.0, 0.85, 0.15, 1], "unlit": True},
        "Arrow": {"color": [0.1, 1.0, 0.3, 1], "unlit": True},
        "CarRed": {"color": [0.8, 0.1, 0.1, 1], "texture": "busbody"},
        "CarBlue": {"color": [0.1, 0.2, 0.8, 1], "texture": "busbody"},
        "GlowParent": {"color": [1, 1, 1, 1], "_TintColor": [1, 0, 0, 1], "unlit": True},
        "GlowChild": {"color": [1, 1, 1, 1], "_TintColor": [1, 0, 0, 1], "unlit": True},
        "Garage": {"color": [0.55, 0.55, 0.58, 1], "texture": "pavement", "tile": [2, 2]},
    })
    m.update(town.MATERIALS)
    return m


# ----- the buses ---------------------------------------------------------------------------------

PASS_SLOTS = 17


# The bus a level drives when the menu hands it a bus of another mode (no intro switches one on).
DEFAULT_BUS = "/Buses/DefaultBus"
DEFAULT_LOOK = 0
DEPOT = (3060.0, GROUND, 3440.0)
# Each bus has its own passenger per slot: the passenger releases the bus it was made for.
BUS_RIDERS = ["Bus%d" % B for B in range(BUS_COUNT)]
RIDERS = BUS_RIDERS + ["Default"]  # set per scene by build(): the first-run scene has no default bus


def rider_bus(rider):
    return DEFAULT_BUS if rider == "Default" else "/Buses/" + rider


def passenger_path(L, B, slot):
    group = "Ambulance/Passengers" if L in AMBULANCE_LEVELS else "Passengers"
    rider = B if isinstance(B, str) else "Bus%d" % B
    return "/Levels/Level%d/%s/Slot%d_%s" % (L, group, slot, rider)


def slot_path(slot, B):
    for L, s in SLOT.items():
        if s == slot:
            return passenger_path(L, B, slot)
    return "/Spare/Passenger%d" % slot  # slots no level uses


def bus(B, active, first_run, name=None, pos=(3100.0, START_Y, 3400.0), rot=None, rider=None):
    door = obj("Door", tag="fade", pos=(2.6, 1.5, 2.0),
               comps=[comp("BoxCollider", isTrigger=True, size=[2.6, 3.0, 7.0])])
    pick_up = obj("PickUpPoint", tag="TP", pos=(2.2, 1.2, 3.0),
                  comps=[comp("BoxCollider", isTrigger=True, size=[1.8, 2.0, 2.0])])
    check = obj("CheckCollider", tag="playerr",
                comps=[comp("BoxCollider", size=[2.4, 2.2, 10.8], center=[0, 1.9, 0])])
    cam_pos = (10.0, 4.5, 12.0)
    pass_cam = obj("PassengerCam", active=False, pos=cam_pos, rot=look_euler(cam_pos, (2.5, 1.2, 0.0)),
                   comps=[comp("Camera", depth=5.0)])
    arrow = obj("Arrow", pos=(0, 4.4, 1.0), comps=[comp("ArrowLook")], children=[
        mesh("Shaft", "box", "Arrow", pos=(0, 0, 0.3), scale=(0.35, 0.2, 1.6)),
        mesh("Head", "box", "Arrow", pos=(0, 0, 1.2), rot=(0, 45, 0), scale=(0.7, 0.2, 0.7))])
    hand_over = obj("HandOver", children=[
        obj("Nurse", active=False, pos=(3.2, 0, 1.0), children=figure("Nurse", "Skin")),
        obj("Passenger", active=False, pos=(3.2, 0, -1.5), children=figure("ShirtA", "Skin")),
        obj("Beacon", children=[mesh("Light", "box", "GlowParent", pos=(0, 3.2, 4.6), scale=(1.6, 0.2, 0.3))]),
    ])
    wheels = [comp("VehicleAnimation")]
    parts = body_parts(B, wheel_components=wheels)
    rider = rider if rider is not None else B
    if B == SCHOOL.bought_bus:
        parts += wing_parts()
    crash, sparks = fx.crash_effects()
    parts += fx.bus_effects(ambulance=B in AMBULANCE.buses) + crash
    comps = [
        comp("Rigidbody", mass=12000.0, isKinematic=True),
        comp("BoxCollider", size=[2.5, 2.4, 11.0], center=[0, 1.9, 0]),
        comp("VehicleController"),
        comp("JoystickDrive"),
        comp("LevelFinish", nurse="./HandOver/Nurse", ambulance="./HandOver/Beacon", passanger="./HandOver/Passenger"),
        comp("Buscollider"),
        comp("Animator"),  # the doors: open while the passenger boards
        comp("BusSounds"),
        comp("BusSignals", leftLamps="./IndicatorLeft", rightLamps="./IndicatorRight"),
        comp("CrashFeedback"),
        comp("BusDoors", leaf="./DoorLeaf", pickUpView="./PassengerCam"),
        comp("PickPassengers", passsegerCam="./PassengerCam", passengers=[slot_path(s, rider) for s in range(PASS_SLOTS)],
             cube="./PickUpPoint", button="/HUD/Controls/Start", joyController="."),
        sparks,
    ]
    return obj(name or "Bus%d" % B, tag="Player", active=active, pos=pos, rot=rot, comps=comps,
               children=[check, pick_up, door, pass_cam, arrow, hand_over] + parts
               + [indicator_lamps(-1), indicator_lamps(1),
                  # The passenger door on the kerb side, ahead of the front wheels; it slides back to open.
                  mesh("DoorLeaf", "box", "DoorGlass", pos=(1.275, 1.55, 4.55), scale=(0.04, 2.0, 1.1))])


def figure(shirt, head):
    return [person("Figure", shirt, head)]


# ----- level content -----------------------------------------------------------------------------


def checkpoint(name, p, h):
    return obj(name, tag="CheckPoint", active=False, pos=at(p, GROUND + 2.5), rot=(0, h, 0), template="Checkpoint")


def level(L, mgr_cls):
    lv = LEVELS[L]
    route = lv.route
    kids = []
    cps = [checkpoint("CP%d" % i, p, h) for i, (p, h) in enumerate(route.gates)]
    kids.append(obj("Route", comps=[comp("CheckPoints", checkPoints=["./CP%d" % i for i in range(len(cps))])],
                    children=cps))
    fin, fh = route.finish
    kids.append(obj("Finish", tag=MODE_FINISH[L], pos=at(fin, GROUND + 2.5), rot=(0, fh, 0),
                    comps=[comp("BoxCollider", isTrigger=True, size=[14.0, 5.0, 3.0])],
                    children=[walled(mesh("PostL", "box", "FinishGold", pos=(-7, 1.5, 0), scale=(0.5, 8, 0.5))),
                              walled(mesh("PostR", "box", "FinishGold", pos=(7, 1.5, 0), scale=(0.5, 8, 0.5))),
                              mesh("Bar", "box", "GlowChild", pos=(0, 5.5, 0), scale=(14.5, 1.0, 0.4))]))
    # The line a driver keeps to, lane by lane: what the autopilot follows (never shown).
    kids.append(obj("Guide", active=False, children=[obj("P%d" % i, pos=at(p, GROUND + 0.5))
                                                     for i, p in enumerate(route.guide)]))
    if L in STOP_LEVELS:
        kids += stop_content(L)
    if L in AMBULANCE_LEVELS:
        kids.append(patient_swap(L))
    if L in DROP_LEVELS:
        kids.append(drop_point(L))
    obstacles = []
    for i, (k, d, side) in enumerate(lv.cones):
        p, h = on_route(L, k, d, side)
        obstacles.append(obj("Cone%d" % i, tag="hurdle", pos=at(p, GROUND + 0.6),
                             comps=[comp("BoxCollider", isTrigger=True, size=[1.2, 1.2, 1.2])],
                             children=[mesh("Mesh", "cylinder", "Cone", scale=(0.9, 0.6, 0.9)),
                                       mesh("Band", "cylinder", "BarrierWhite", pos=(0, 0.1, 0), scale=(0.95, 0.12, 0.95))]))
    for i, (k, d, side) in enumerate(lv.barriers):
        p, h = on_route(L, k, d, side)
        obstacles.append(obj("Barrier%d" % i if i else "Barrier", tag="Failed", pos=at(p, GROUND + 1.0), rot=(0, h, 0),
                             comps=[comp("BoxCollider", size=[2.5, 2.0, 1.0])],
                             children=[mesh("Mesh", "box", "Barrier", scale=(2.5, 2.0, 1.0)),
                                       mesh("Stripe", "box", "BarrierWhite", scale=(2.55, 0.4, 1.05))]))
    kids.append(obj("Obstacles", children=obstacles))
    return obj("Level%d" % L, active=False, children=kids)


def stop_content(L):
    route = LEVELS[L].route
    k, d, _, h = route.bay_frames[0]
    bay = town.BAY_LAT - town.LANE  # the bay's line, right of the lane

    def B(dd, side=0.0):
        return route.at(k, d + dd, bay + side)
    # The marker stands in the bay: a bus in its lane passes it by; only one that slows down and
    # turns in touches it. The bus halts with its front there and its door about 8 m back.
    marker = B(0.0)
    door = B(-4.5, 2.8)
    wait = B(-13.0, 4.4)
    kids = [obj("StopMarker", tag="stop", pos=at(marker, GROUND + 1.2), rot=(0, h, 0),
                comps=[comp("BoxCollider", size=[2.4, 2.4, 0.6])],
                children=[mesh("Bar", "box", "Barrier", pos=(0, -0.4, 0), scale=(2.4, 0.5, 0.3)),
                          mesh("Stripe", "box", "BarrierWhite", pos=(0, 0.1, 0), scale=(2.4, 0.3, 0.3))]),
            # The stop sign on the kerb beside the marker.
            obj("StopSign", pos=at(B(0.5, 3.0), GROUND + town.KERB_H), rot=(0, h, 0),
                comps=[solid(0.2, 3.0, 0.2, (0, 1.5, 0))], children=[
                mesh("Pole", "box", "CityGrey", pos=(0, 1.5, 0), scale=(0.15, 3.0, 0.15)),
                mesh("Sign", "cylinder", "StopSign", pos=(0, 2.9, 0), rot=(90, 0, 0), scale=(0.9, 0.08, 0.9))]),
            obj("DoorPoint", pos=at(door, GROUND)),
            obj("Walkway", pos=(wait[0], GROUND - 0.1, wait[1]), rot=(0, h, 0),
                comps=[comp("BoxCollider", size=[40.0, 0.2, 40.0]), comp("NavSurface")]),
            obj("Shelter", pos=at(B(-19.0, 4.3), GROUND + town.KERB_H), rot=(0, h, 0),
                comps=[solid(1.8, 2.7, 4.5, (0, 1.35, 0))], children=[
                # The model opens toward its +x; the road lies on this object's -x side.
                common.model("Model", "stop", ["Shelter"], rot=(0, 180, 0))])]
    slot = SLOT[L]
    shirts = ["ShirtA", "ShirtB"]
    passengers = []
    for rider in RIDERS:
        passengers.append(obj("Slot%d_%s" % (slot, rider), active=False, pos=at(wait, GROUND + town.KERB_H), rot=(0, h - 90, 0),
                              comps=[comp("BoxCollider", isTrigger=True, size=[0.8, 1.8, 0.8], center=[0, 0.9, 0]),
                                     comp("Animator"),
                                     comp("NavAgent", speed=2.5, radius=0.3),
                                     comp("PassengerWalking", waypoint="/Levels/Level%d/DoorPoint" % L,
                                          fadePanel="/HUD/FadePanel", button="/HUD/Controls/Start", startHint="/HUD/StartHint",
                                          joycon=rider_bus(rider), speed=2.5)],
                              children=figure(shirts[L % 2], "Skin")))
    kids.append(obj("Passengers", children=passengers))
    # More bays on the passenger routes: a passenger waits at the kerb and boards as the bus's
    # pick-up point comes by, which it only does in the bay.
    for n, (k2, d2, _, h2) in enumerate(route.bay_frames[1:]):
        p = route.at(k2, d2 - 6.0, bay + 2.5)
        kids.append(obj("KerbPassenger" if n == 0 else "KerbPassenger%d" % n, pos=at(p, GROUND + town.KERB_H),
                        rot=(0, h2 - 90, 0), children=[obj("Rider", comps=[
                            comp("BoxCollider", isTrigger=True, size=[0.8, 1.8, 0.8], center=[0, 0.9, 0]),
                            comp("Rigidbody", isKinematic=True, useGravity=False),
                            comp("Animator"),
                            comp("PassengerMovement", Passenger=".", movingSpeed=2.0)],
                            children=figure("ShirtB", "Skin"))]))
        sp = route.at(k2, d2 + 0.5, bay + 3.0)
        kids.append(obj("BaySign%d" % (n + 1), pos=at(sp, GROUND + town.KERB_H), rot=(0, h2, 0),
                        comps=[solid(0.2, 3.0, 0.2, (0, 1.5, 0))], children=[
                            mesh("Pole", "box", "CityGrey", pos=(0, 1.5, 0), scale=(0.15, 3.0, 0.15)),
                            mesh("Sign", "cylinder", "CityGreen", pos=(0, 2.9, 0), rot=(90, 0, 0), scale=(0.9, 0.08, 0.9))]))
    return kids


def patient_swap(L):
    k, at_d = LEVELS[L].patient
    route = LEVELS[L].route
    h = route.heads[k]

    def A(dd, side=0.0):
        return route.at(k, at_d + dd, side)
    spot = A(6, 9.0)
    amb = A(16, 3.3)
    nurse_from = A(12, 9.0)
    base = "/Levels/Level%d/Ambulance" % L
    cam_pos = at(A(-8, -6.0), GROUND + 6.0)
    staged = base + "/Staged"
    # One group holds the staged ambulance and both triggers of the swap: the nurse's arrival
    # switches all of it off, so the bus that comes back is not inside the arrival trigger again.
    pickup = obj("PatientPickup", children=[
        obj("Arrival", pos=at(A(0), GROUND + 2.5), rot=(0, h, 0),
            comps=[comp("BoxCollider", isTrigger=True, size=[14.0, 5.0, 2.0]),
                   comp("checkpataint", playerbus="/Buses", nurse=base + "/NurseTeam", ambu=staged)]),
        obj("Patient", pos=at(spot, GROUND), rot=(0, h, 0),
            comps=[comp("BoxCollider", isTrigger=True, size=[2.0, 3.0, 3.0], center=[0, 1.5, 0]),
                   comp("checkstrecher", playerbus="/Buses", nurse=base + "/NurseTeam", ambus=staged)],
            children=[mesh("Stretcher", "box", "Stretcher", pos=(0, 0.6, 0), scale=(0.8, 0.15, 2.2)),
                      mesh("Lying", "capsule", "ShirtB", pos=(0, 0.85, 0), rot=(90, 0, 0), scale=(0.45, 0.8, 0.35))]),
    ])
    ambulance = obj("StagedAmbulance", pos=at(amb, GROUND), rot=(0, h, 0),
                    comps=[comp("BoxCollider", size=[2.5, 2.6, 11.0], center=[0, 1.5, 0])], children=body_parts(4))
    nurse = obj("NurseTeam", active=False, children=[
        obj("Nurse", tag="nurse", pos=at(nurse_from, GROUND),
            comps=[comp("Rigidbody", isKinematic=True, useGravity=False),
                   comp("BoxCollider", size=[0.8, 1.8, 0.8], center=[0, 0.9, 0]),
                   comp("NavAgent", speed=2.0, radius=0.3),
                   comp("patrol", points=[staged + "/PatientPickup/Patient", staged + "/PatientPickup/Patient"], speed=2.0)],
            children=figure("Nurse", "Skin")),
        obj("StageCam", pos=cam_pos, rot=look_euler(cam_pos, at(spot, GROUND + 1.0)), comps=[comp("Camera", depth=7.0)]),
    ])
    walk = obj("Walkway", pos=at(A(10, 8.0), GROUND - 0.1), rot=(0, h, 0),
               comps=[comp("BoxCollider", size=[40.0, 0.2, 40.0]), comp("NavSurface")])
    # Hidden passengers of the pick-up table (slots 12-16): the ambulance levels have no stop marker.
    slot = SLOT[L]
    hidden = [obj("Slot%d_%s" % (slot, rider), active=False, pos=at(A(6, 8.5), GROUND),
                  comps=[comp("BoxCollider", isTrigger=True, size=[0.8, 1.8, 0.8], center=[0, 0.9, 0]),
                         comp("Animator"), comp("NavAgent", speed=2.5, radius=0.3),
                         comp("PassengerWalking", waypoint=staged + "/PatientPickup/Patient", fadePanel="/HUD/FadePanel",
                              button="/HUD/Controls/Start", startHint="/HUD/StartHint", joycon=rider_bus(rider), speed=2.5)],
                  children=figure("ShirtA", "Skin")) for rider in RIDERS]
    return obj("Ambulance", children=[obj("Staged", children=[pickup, ambulance]), nurse, walk,
                                      obj("Passengers", children=hidden)])


def drop_point(L):
    route = LEVELS[L].route
    fin, h = route.finish
    k, fd = len(route.heads) - 1, route.finish_d
    base = "/Levels/Level%d/Drop" % L
    dpt = route.at(k, fd + 4, 9.4)
    cam_pos = at(route.at(k, fd - 14, -8.0), GROUND + 7.0)
    riders = [obj("Rider%d" % i, pos=at(route.at(k, fd - 4 + 2.5 * i, 5.0), GROUND),
                  comps=[comp("Animator"), comp("PassengerMovement", Passenger=".", movingSpeed=2.0, _isPicking=False)],
                  children=figure(["ShirtA", "ShirtB"][i % 2], "Skin")) for i in range(2)]
    return obj("Drop", children=[
        obj("DropZone", pos=at(fin, GROUND + 2.5), rot=(0, h, 0),
            comps=[comp("BoxCollider", isTrigger=True, size=[14.0, 5.0, 3.0]),
                   comp("DropPoint", DropCam=base + "/DropCam", mainCam="/BusCamera", passengerDrop=base + "/Riders",
                        playerCars=["/Buses/Bus%d" % B for B in range(BUS_COUNT)])]),
        obj("DropCam", active=False, pos=cam_pos, rot=look_euler(cam_pos, at(dpt, GROUND + 1.0)),
            comps=[comp("Camera", depth=6.0)]),
        obj("Riders", active=False, children=riders),
        obj("DropTarget", tag="DPT", pos=at(dpt, GROUND), children=[
            mesh("Door", "box", "Window", pos=(0, 1.5, 0), scale=(2.0, 3.0, 0.3))]),
    ])


# ----- intros ------------------------------------------------------------------------------------


def timeline(calls):
    times, binds = [], []
    for t, c in calls:
        times.append(t)
        binds.append(c)
    return comp("Timeline", times=times, calls=binds)


def intro_cam(L):
    plan = PLANS[L]
    s, h = plan["start"], plan["h"]
    pos = at(along(s, h, 26, -7.0), GROUND + 7.0)
    return obj("IntroCam", pos=pos, rot=look_euler(pos, at(along(s, h, 8), GROUND + 1.5)),
               comps=[comp("Camera", depth=10.0)])


def walled(m):
    """A box mesh made solid: a unit collider, scaled with the mesh."""
    m.setdefault("components", []).append(solid(1, 1, 1))
    return m


def intros(relay):
    """`relay(L)` gives the call that ends the intro of level L (the fade component's, or the level
    manager's own in the scene without a fade component)."""
    out = []
    garage_pos = (2860.0, GROUND, 3640.0)
    gcam = (garage_pos[0] + 14, GROUND + 5.0, garage_pos[2] + 16)
    garage_buses = []
    for B in range(BUS_COUNT):
        kids = body_parts(B)
        if B == SCHOOL.bought_bus:
            kids += wing_parts()
        garage_buses.append(obj("G%d" % B, active=False, children=kids))
    garage_set = [mesh("Floor", "box", "Pavement", pos=(0, 0.05, 0), scale=(20, 0.1, 24)),
                  walled(mesh("WallBack", "box", "Garage", pos=(0, 4, -12), scale=(20, 8, 0.4))),
                  walled(mesh("WallLeft", "box", "Garage", pos=(-10, 4, 0), scale=(0.4, 8, 24))),
                  walled(mesh("Roof", "box", "Garage", pos=(0, 8.1, -3), scale=(20, 0.3, 18)))]
    out.append(obj("Garage", active=False, pos=garage_pos, rot=(0, 90, 0),
                   comps=[timeline([(3.0, relay(0))])],
                   children=garage_set + [obj("Buses", children=garage_buses),
                                          obj("GarageCam", pos=(-16, 5.0, 14), rot=look_euler((-16, 5, 14), (0, 1.5, 0)),
                                              comps=[comp("Camera", depth=10.0)])]))
    out.append(obj("Garage2", active=False, pos=(garage_pos[0], GROUND, garage_pos[2] - 40), rot=(0, 90, 0),
                   comps=[timeline([(3.0, relay(0))])],
                   children=garage_set + [obj("GarageCam", pos=(-16, 5.0, 14), rot=look_euler((-16, 5, 14), (0, 1.5, 0)),
                                              comps=[comp("Camera", depth=10.0)])]))
    stops = []
    for k, L in enumerate(SCHOOL.levels):
        here = "/Intros/BusStop/Stop%d" % k
        calls = [(3.0, relay(L))]
        if "Default" in RIDERS:
            calls.insert(0, (0.0, call(here + "/IdleRiderOff", "ObjectSwitch", "Off")))
        if L == SCHOOL.first_level:
            calls.insert(0, (0.0, call(here + "/GuideOn", "ObjectSwitch", "On")))
        stops.append(obj("Stop%d" % k, active=False, comps=[timeline(calls)],
                         children=[intro_cam(L), obj("GuideOn", comps=[comp("ObjectSwitch", target="/HUD/GuidePanel2")])]
                         + idle_rider_off(L)))
    out.append(obj("BusStop", children=stops))
    ambs = []
    for k, L in enumerate(AMBULANCE.levels):
        plan = PLANS[L]
        s, h = plan["start"], plan["h"]
        n = 4 if k == 0 else 6 if k == 1 else 3
        intro_index = 3 if k == 0 else 5 if k == 1 else 2
        kids = []
        for i in range(n):
            if i == intro_index:
                kids.append(obj("Intro", comps=[timeline([(3.0, relay(L))])], children=[intro_cam(L)]))
            else:
                p = along(s, h, 12 + 6 * i, -9.0)
                kids.append(obj("Prop%d" % i, pos=at(p, GROUND), rot=(0, h, 0), comps=[solid(0.3, 2.4, 0.3, (0, 1.2, 0))], children=[
                    mesh("Post", "box", "AmbulanceWhite", pos=(0, 1.2, 0), scale=(0.3, 2.4, 0.3)),
                    mesh("Cross", "box", "AmbulanceRed", pos=(0, 2.6, 0), scale=(1.2, 0.35, 0.1)),
                    mesh("CrossV", "box", "AmbulanceRed", pos=(0, 2.6, 0), scale=(0.35, 1.2, 0.1))]))
        ambs.append(obj("Amb%d" % k, active=False, children=kids))
    out.append(obj("Ambulance", children=ambs))
    pas = []
    for k, L in enumerate(PASSENGER.levels):
        plan = PLANS[L]
        s, h = plan["start"], plan["h"]
        p = along(s, h, 14, -9.0)
        here = "/Intros/Passenger/Pass%d/Intro" % k
        calls = [(3.0, relay(L))]
        if "Default" in RIDERS:
            calls.insert(0, (0.0, call(here + "/IdleRiderOff", "ObjectSwitch", "Off")))
        pas.append(obj("Pass%d" % k, active=False, children=[
            obj("Intro", comps=[timeline(calls)], children=[intro_cam(L)] + idle_rider_off(L)),
            obj("Sign", pos=at(p, GROUND), rot=(0, h, 0), comps=[solid(0.2, 2.4, 0.2, (0, 1.2, 0))], children=[
                mesh("Post", "box", "CityGrey", pos=(0, 1.2, 0), scale=(0.2, 2.4, 0.2)),
                mesh("Plate", "box", "CityGreen", pos=(0, 2.6, 0), scale=(1.4, 0.8, 0.08))])]))
    out.append(obj("Passenger", children=pas))
    return obj("Intros", children=out)


def idle_rider_off(L):
    # An intro means a bus of the level's own mode drives; the default bus's passenger, which its
    # pick-up controller showed at the stop, would otherwise stand there beside the real one.
    if "Default" not in RIDERS:
        return []
    return [obj("IdleRiderOff", comps=[comp("ObjectSwitch", target=passenger_path(L, "Default", SLOT[L]))])]


def fade_relay(L):
    # The relay methods are named after the levels they were written for (Lvl6Start is level 5's).
    if L in TRAINING.levels:
        m = "GameStart"
    elif L in SCHOOL.levels:
        m = "Lvl%dStart" % (L + 1)
    elif L == AMBULANCE.first_level:
        m = "Lvl11Start"
    elif L in AMBULANCE.levels:
        m = "Lvl12Start"
    else:
        m = "Lvl11Start"
    return call("/HUD/Fade", "fadeinout", m)


def manager_relay(L):
    if L in TRAINING.levels:
        m = "After_Anim"
    elif L == SCHOOL.first_level:
        m = "Lvl6Camoff"
    elif L in SCHOOL.levels:
        m = "Lvl%dStart" % (L + 1)
    elif L in AMBULANCE.levels:
        m = "AmbulanceLvl%d" % (L - AMBULANCE.first_level + 1)
    else:
        m = "Passangerlvl%d" % (L - PASSENGER.first_level + 1)
    return call("/LevelManager", "GameManager1", m)


# ----- HUD ---------------------------------------------------------------------------------------


def hud(mgr, with_fade):
    G = lambda m, a=None: call("/LevelManager", mgr, m, a)
    # The window draws its own steering stick (bottom left) and pedals (bottom right) over the
    # game, and a speed readout at the bottom centre: the scene's controls keep clear of all three.
    # The container spans the screen to anchor its children and takes no presses itself, or it
    # would swallow every tap meant for the buttons under it. Space and a controller's A / Start
    # press START, or GO while START is away; arrows steer while these controls show.
    controls = obj("Controls", comps=[comp("UIElement", raycastTarget=False, **rect_full()), comp("DrivingControls")], children=[
        keyed(coloured(button("Start", "START", [G("StartBtnPressed"), G("StartBtn"),
                                                 call("/HUD/StartHint", "ObjectSwitch", "Off")],
                              r=dict(anchor_min=(0.5, 0.16), size=(170, 80)), size=30), (0.1, 0.5, 0.2, 0.9)), 0, True),
        keyed(coloured(button("Throttle", "GO", [G("ThrotleBtnPressed")], r=dict(anchor_min=(0.637, 0.16), size=(140, 80)),
                              size=28), (0.15, 0.3, 0.75, 0.9)), 1),
        button("Pause", "II", [G("Buttons", "Pause")], r=dict(anchor_min=(0.95, 0.93), size=(70, 60)), size=28),
    ])
    # Arrows inside the window's stick ring, the key hint above it.
    steering = obj("Steering", comps=[comp("UIElement", raycastTarget=False, **rect_full())], children=[
        plated(hint_label("Left", "<", r=dict(anchor_min=(0.063, 0.196), size=(60, 80)), size=48)),
        plated(hint_label("Right", ">", r=dict(anchor_min=(0.157, 0.196), size=(60, 80)), size=48)),
        plated(hint_label("Keys", "arrow keys steer", r=dict(anchor_min=(0.11, 0.38), size=(300, 40)), size=20)),
    ])
    pause = panel("PausePanel", (0, 0, 0, 0.75), [
        label("Title", "Paused", r=dict(anchor_min=(0.5, 0.72), size=(500, 80)), size=54),
        primary(button("Resume", "Resume", [G("Buttons", "Resume")], r=dict(anchor_min=(0.5, 0.55), size=(280, 70)))),
        button("Restart", "Restart", [G("Restart")], r=dict(anchor_min=(0.5, 0.43), size=(280, 70))),
        button("Menu", "Menu", [G("Back")], r=dict(anchor_min=(0.5, 0.31), size=(280, 70))),
    ], active=False)
    complete = panel("CompletePanel", (0, 0.15, 0.05, 0.6), [
        label("Title", "Level complete!", r=dict(anchor_min=(0.5, 0.7), size=(700, 90)), size=56, color=(1, 0.9, 0.3, 1)),
        # Filled in by the outcome's ResultPanel; clear of the rectangle ad in the bottom-right corner.
        label("Stars", "", r=dict(anchor_min=(0.35, 0.64), size=(380, 40)), size=28, color=(1, 0.9, 0.3, 1)),
        label("Best", "", r=dict(anchor_min=(0.65, 0.64), size=(380, 40)), size=28),
        label("Reward", "", r=dict(anchor_min=(0.35, 0.58), size=(380, 40)), size=28),
        label("Checkpoints", "", r=dict(anchor_min=(0.65, 0.58), size=(380, 40)), size=28),
        label("Time", "", r=dict(anchor_min=(0.35, 0.52), size=(380, 40)), size=28),
        label("Coins", "", r=dict(anchor_min=(0.65, 0.52), size=(380, 40)), size=28, color=(1, 0.85, 0.2, 1)),
        primary(button("Next", "Next", [G("Next")], r=dict(anchor_min=(0.4, 0.42), size=(240, 80)))),
        button("Levels", "Levels", [call("/Outcome", "Gamecontroller", "Next")], r=dict(anchor_min=(0.6, 0.42), size=(240, 80))),
    ], active=False)
    fail = panel("FailPanel", (0.2, 0, 0, 0.8), [
        label("Title", "Level failed", r=dict(anchor_min=(0.5, 0.7), size=(700, 90)), size=56),
        primary(button("Restart", "Restart", [G("Restart")], r=dict(anchor_min=(0.4, 0.42), size=(240, 80)))),
        button("Menu", "Menu", [G("Back")], r=dict(anchor_min=(0.6, 0.42), size=(240, 80))),
    ], active=False)
    guide1 = panel("GuidePanel1", (0, 0, 0, 0.6), [
        label("Text", "Press START, then steer to the green gates. The arrow shows the way.",
              r=dict(anchor_min=(0.5, 0.6), size=(1000, 80)), size=30),
        primary(button("Close", "OK", [G("closepanel")], r=dict(anchor_min=(0.5, 0.42), size=(200, 70)))),
    ], active=False)
    guide2 = panel("GuidePanel2", (0, 0, 0, 0.6), [
        label("Text", "Stop at the red bar: the pupil walks to the door.", r=dict(anchor_min=(0.5, 0.6), size=(1000, 80)),
              size=30),
        primary(button("Close", "OK", [G("closepanel")], r=dict(anchor_min=(0.5, 0.42), size=(200, 70)))),
    ], active=False)
    tap = button("TapToPlay", "Tap to play", [G("Tap"), call("/HUD/TapToPlay", "ObjectSwitch", "Off")],
                 r=dict(anchor_min=(0.5, 0.75), size=(360, 70)), active=False)
    tap["components"] += [comp("ObjectSwitch"), comp("DefaultFocus")]
    fade_comps = [comp("Image", color=[0, 0, 0, 0], raycastTarget=False, **rect_full())]
    if with_fade:
        fade_comps.append(comp("fadeinout", ImageFade="/HUD/Fade", Image_object="/HUD/Fade"))
    hint = plated(label("Hint", "", r=dict(anchor_min=(0.5, 0.86), size=(900, 40)), size=24, color=(1, 1, 0.8, 1)))
    hint["components"].append(comp("TypeWriterEffect", delay=0.05, fullText="Follow the arrow through the green gates.."))
    start_hint = common.plated(label("StartHint", "Passenger aboard: press START (Space) to drive on",
                                     r=dict(anchor_min=(0.5, 0.42), size=(760, 44)), size=26, color=(1, 1, 0.6, 1),
                                     active=False))
    start_hint["components"].append(comp("ObjectSwitch"))
    kids = [
        # The coin counter sits top left, clear of the top banner's band in the middle.
        plated(label("Score", "0", r=dict(anchor_min=(0.1, 0.93), size=(200, 56)), size=40, color=(1, 0.85, 0.2, 1))),
        hint, controls, steering,
        primary(button("Skip", "Skip", [G("Buttons", "Skip")], r=dict(anchor_min=(0.92, 0.8), size=(150, 60)), active=False)),
        # Shown by the passenger who boards: the bus waits for START again.
        start_hint,
        tap, guide1, guide2, pause, complete, fail,
        obj("FadePanel", active=False, comps=[comp("Image", color=[0, 0, 0, 0.85], **rect_full())],
            children=[label("Text", "All aboard!", r=dict(anchor_min=(0.5, 0.5), size=(600, 80)), size=48)]),
        obj("Fade", comps=fade_comps),
    ]
    return canvas("HUD", kids)


def hint_label(*args, **kw):
    """A label drawn over the game that a press goes through (to the stick under it)."""
    o = label(*args, **kw)
    o["components"][0]["fields"]["raycastTarget"] = False
    return o


def primary(b):
    """The panel's primary action: keyboard and controller focus lands here when it shows."""
    b["components"].append(comp("DefaultFocus"))
    return b


def keyed(b, order, first=False):
    """A start control: Space, A and Start press the shown one with the lowest order."""
    b["components"].append(comp("StartControl", order=order))
    return primary(b) if first else b


def coloured(b, color):
    """A button drawn in its own colour: white text on the default light grey is hard to read."""
    f = {k: v for k, v in b["components"][0]["fields"].items() if k != "onClick"}
    f["color"] = list(color)
    b["components"].insert(0, comp("Image", **f))
    b["children"][0]["components"][0]["fields"]["color"] = [1, 1, 1, 1]
    return b


def rect_full():
    from common import rect
    return rect(**FULL)


# ----- scenery -----------------------------------------------------------------------------------

def solid(w, h, d, center=(0, 0, 0)):
    """A solid box collider of the given size, for a building or a prop the bus must not pass."""
    return comp("BoxCollider", size=[w, h, d], center=list(center))


def out_of_bounds():
    # Beyond the edge of the ground, or through it, a bus falls into this volume and the level
    # fails as at an obstacle ("hurdle"): a level without a "fall" contact has no other way to end.
    x0, x1, z0, z1 = 1500.0, 7000.0, -3500.0, 5500.0
    return obj("OutOfBounds", tag="hurdle", pos=((x0 + x1) / 2, GROUND - 35.0, (z0 + z1) / 2),
               comps=[comp("BoxCollider", isTrigger=True, size=[x1 - x0, 50.0, z1 - z0])])


def scenery():
    routes = [LEVELS[L].route for L in range(LEVEL_COUNT)]
    # Every route of a mode ends at the building that mode drives to.
    kinds = {L: kind for levels, kind in ((SCHOOL.levels, "School"), (AMBULANCE.levels, "Hospital"),
                                         (PASSENGER.levels, "Terminus")) for L in levels}
    frames = places.place_frames(LEVELS, kinds)
    town_parts = []
    for grid in town.GRIDS:
        clear = [c for g, c in places.clearings(frames) if g is grid]
        named = places.build(frames, grid)
        if grid is town.NORTH:
            clear.append(places.depot_clearing(DEPOT))
            named.append(places.depot(DEPOT))
        walking = grid is pedestrians.WALK[0]
        town_parts += town.build(grid, routes, clear, named, pedestrians.walkable if walking else None)
        if walking:
            town_parts.append(pedestrians.build())
    grounds = [p for p in town_parts if p["name"].startswith("Ground")]
    rest = [p for p in town_parts if not p["name"].startswith("Ground")]
    # Traffic: cars going round blocks that many routes pass, in their lanes. Kinematic and solid:
    # a bus that runs into one is stopped by it; each waits while the bus is in its way.
    loops, cars = [], []
    for n, (grid, i, j, count) in enumerate([(town.NORTH, 2, 3, 2), (town.NORTH, 4, 4, 1), (town.NORTH, 5, 2, 1),
                                             (town.SOUTH, 2, 3, 2), (town.SOUTH, 1, 2, 1), (town.SOUTH, 3, 4, 1)]):
        pts = town.block_loop(grid, i, j)
        path = "/Scenery/Traffic/Loop%d" % n
        loops.append(obj("Loop%d" % n, children=[obj("W%d" % k, pos=at(p, GROUND)) for k, p in enumerate(pts)]))
        for c in range(count):
            cars.append(town.traffic_car("Car%d_%d" % (n, c), path, pts, 1 + c * len(pts) // count,
                                         ["CarRed", "CarBlue", "CityGreen"][(n + c) % 3], 8.0))
    # A sign whose probe clears a loose cardboard box in a yard off the roads.
    yard = (3150.0, 3470.0)
    extras = [
        obj("SpinningSign", pos=(3010.0, GROUND + 6.0, 3620.0), comps=[comp("Rotation", speed=1)], children=[
            mesh("Wheel", "cylinder", "GlowParent", rot=(90, 0, 0), scale=(3.0, 0.2, 3.0)),
            mesh("Spoke", "box", "FinishGold", pos=(0, 0, -0.15), scale=(5.5, 0.4, 0.1))]),
        obj("SignPole", pos=(3010.0, GROUND + 2.5, 3620.3), comps=[solid(0.3, 5.0, 0.3)],
            children=[mesh("Mesh", "box", "CityGrey", scale=(0.3, 5.0, 0.3))]),
        obj("YardProbe", pos=(yard[0], GROUND + 0.5, yard[1]), rot=(0, 90, 0), comps=[comp("PassCheckPoint")]),
        obj("LooseBox", pos=(yard[0] + 2.5, GROUND + 0.5, yard[1]),
            comps=[comp("BoxCollider", size=[1.0, 1.0, 1.0])], children=[mesh("Mesh", "box", "Garage")]),
    ]
    return obj("Scenery", children=[obj("Ground", children=grounds + [out_of_bounds()])] + rest
               + [obj("Traffic", children=loops + cars)] + extras)


def festive():
    normal, fest = [], []
    spots = [(3010.0, 3575.0), (3200.0, 3625.0), (2880.0, 3500.0), (2925.0, 3700.0), (5500.0, -1610.0), (5450.0, -1700.0)]
    for i, (x, z) in enumerate(spots):
        normal.append(obj("Flower%d" % i, pos=(x, GROUND, z), comps=[solid(1.2, 1.6, 1.2, (0, 0.8, 0))], children=[
            mesh("Pot", "cylinder", "Pavement", pos=(0, 0.4, 0), scale=(1.2, 0.4, 1.2)),
            mesh("Bloom", "sphere", "ShirtB", pos=(0, 1.1, 0), scale=(1.0, 0.8, 1.0))]))
        fest.append(obj("XmasTree%d" % i, pos=(x, GROUND, z), comps=[solid(2.2, 4.6, 2.2, (0, 2.3, 0))], children=[
            mesh("Cone", "cylinder", "Leaves", pos=(0, 2.0, 0), scale=(2.2, 2.0, 2.2)),
            mesh("Top", "sphere", "GlowChild", pos=(0, 4.3, 0), scale=(0.6, 0.6, 0.6)),
            mesh("Lights", "box", "GlowParent", pos=(0, 2.0, 0), scale=(2.4, 0.15, 2.4))]))
    return [obj("NormalLook", children=normal), obj("FestiveLook", children=fest),
            obj("Theme", comps=[comp("FestiveControllere", NormalUi=["/Dressing/NormalLook"], FestiveUi=["/Dressing/FestiveLook"],
                                     skyboxes=["Sky", "SkyFestive"], glowParent="GlowParent", glowChild="GlowChild")])]


def templates():
    tree = {"name": "Tree", "components": [solid(0.6, 3.0, 0.6, (0, 1.5, 0))], "children": [
        common.model("Model", "tree", ["Leaves", "Trunk"])]}
    cp = {"name": "CP", "tag": "CheckPoint", "components": [
        comp("BoxCollider", isTrigger=True, size=[14.0, 5.0, 2.0]),
        # Before the checkpoint's own handler, which switches the passed gate off.
        comp("GateBurst", emitter="/Effects/GateBurst"),
        comp("NextCheckPoint", text="/HUD/Score", textprefab="Reward")], "children": [
        walled(mesh("PostL", "box", "Checkpoint", pos=(-7, 0.5, 0), scale=(0.4, 6, 0.4))),
        walled(mesh("PostR", "box", "Checkpoint", pos=(7, 0.5, 0), scale=(0.4, 6, 0.4))),
        mesh("Bar", "box", "GlowChild", pos=(0, 3.5, 0), scale=(14.4, 0.5, 0.4))]}
    reward = {"name": "RewardText", "components": [comp("Textoffset", offset=[0.0, 3.0, 0.0], timetodestroy=1)],
              "children": [mesh("Coin", "cylinder", "Coin", rot=(90, 0, 0), scale=(1.6, 0.15, 1.6))]}
    return {"Tree": tree, "Checkpoint": cp, "Reward": reward}


# ----- scenes ------------------------------------------------------------------------------------


def manager_fields(first_run):
    f = dict(
        bus=DEFAULT_BUS if not first_run else "/Dressing/Depot/ParkedBusA", bus2="/Dressing/Depot/ParkedBusB",
        bus3="/Dressing/Depot/ParkedBusC",
        panel1="/HUD/GuidePanel1", panel2="/HUD/GuidePanel2", jetcontoller="/HUD/Controls",
        BusesGamePlay=["/Buses/Bus%d" % B for B in range(BUS_COUNT)], tapToPlay="/HUD/TapToPlay",
        Complete_panel="/HUD/CompletePanel", Pause_panel="/HUD/PausePanel", Fail_panel="/HUD/FailPanel",
        guidePanel="/HUD/GuidePanel1", busPos="/StartPoses", Levels=["/Levels/Level%d" % L for L in range(LEVEL_COUNT)],
        gerage_Scene="/Intros/Garage", gerage_Scene2="/Intros/Garage2", busStop="/Intros/BusStop",
        MainBusCam="/BusCamera", ambulence_Scene="/Intros/Ambulance", passanger_scene="/Intros/Passenger",
        skip="/HUD/Skip")
    if first_run:
        f["playercontroller"] = "/HUD/Steering"
    else:
        f["controlgui"] = "/HUD/Steering"
        f["garageBuses"] = ["/Intros/Garage/Buses/G%d" % B for B in range(BUS_COUNT)]
    return f


def depot(first_run):
    # The default bus is parked in bay A (it stays there when a bus of the level's mode drives);
    # bay B holds the model that the school sequence of level 8 swaps in for it.
    p = DEPOT
    body = [solid(2.5, 2.6, 11.0, (0, 1.5, 0))]
    bay_a = [obj("ParkedBusA", pos=(p[0], p[1], p[2]), rot=(0, 90, 0), comps=body, children=body_parts(2))] if first_run else []
    return obj("Depot", children=bay_a + [
        obj("ParkedBusB", active=False, pos=(p[0], p[1], p[2]), rot=(0, 90, 0), comps=body, children=body_parts(3)),
        obj("ParkedBusC", active=False, pos=(p[0], p[1], p[2] + 8), rot=(0, 90, 0), comps=body, children=body_parts(6))])


def billboard():
    # Small model buses on a billboard: the bus tweaks switch these, never the drivable buses.
    models = [obj("M%d" % i, pos=(-4.5 + 3 * i, 0, 0), children=[
        mesh("Body", "box", ["TrainingWhite", "TrainingBlue", "SchoolYellow", "SchoolYellow"][i], scale=(1.2, 1.0, 2.5))])
        for i in range(4)]
    return obj("Billboard", pos=(3020.0, GROUND + 4.0, 3640.0), rot=(0, 180, 0),
               comps=[solid(14.0, 5.0, 0.3, (0, 0, 0.8))], children=[
        mesh("Board", "box", "BarrierWhite", pos=(0, 0, 0.8), scale=(14.0, 5.0, 0.3)),
        mesh("Ribbon", "box", "GlowChild", pos=(0, 2.7, 0.8), scale=(14.0, 0.4, 0.35)),
        obj("Models", children=models)])


def build(first_run):
    global RIDERS
    RIDERS = BUS_RIDERS if first_run else BUS_RIDERS + ["Default"]
    mgr = "GameManager1" if first_run else "GameManager"
    relay = manager_relay if first_run else fade_relay
    objects = []
    # The world camera is the scene's main camera: the pick-up sequence hands the view back to it.
    mirrors = dict(leftMirror="/Mirrors/Left", rightMirror="/Mirrors/Right")
    objects.append(obj("WorldCamera", tag="MainCamera", pos=(3100.0, GROUND + 8, 3380.0),
                       comps=[comp("Camera", depth=-1.0), comp("FollowCamera", **mirrors)]))
    objects.append(obj("BusCamera", pos=(3100.0, GROUND + 8, 3380.0),
                       comps=[comp("Camera", depth=0.0), comp("FollowCamera", **mirrors)]))
    # The driver's side mirrors: insets high on each side of the windscreen, under the hint strip,
    # clear of the minimap, the pause button and the ads; the follow cameras switch them on.
    objects.append(obj("Mirrors", children=[
        obj("Left", active=False, comps=[comp("Camera", depth=20.0, fieldOfView=38.0, inset=True, mirrored=True,
                                              viewport=[0.18, 0.18, 0.15, 0.13])]),
        obj("Right", active=False, comps=[comp("Camera", depth=20.0, fieldOfView=38.0, inset=True, mirrored=True,
                                               viewport=[0.83, 0.18, 0.15, 0.13])])]))
    objects.append(obj("Sun", rot=(50, 30, 0), comps=[comp("Light", intensity=1.0)]))
    wings = ["/Buses/Bus%d/%s" % (SCHOOL.bought_bus, w) for w in ("WingLeft", "WingRight")]
    tweak = [comp("BusTweaking", MeshRenderer=wings,
                  buses=["/Buses/Bus%d" % B for B in range(4)])] if first_run else [
        comp("BusTweaking", MeshRenderer=["/Dressing/Billboard/Ribbon"],
             buses=["/Dressing/Billboard/Models/M%d" % i for i in range(4)]),
        comp("gameplaybustweak", MeshRenderer=wings,
             buses=["/Dressing/Billboard/Models/M0"])]
    objects.append(obj("Tweaks", comps=tweak))
    objects.append(obj("LevelManager", comps=[comp(mgr, **manager_fields(first_run))]))
    objects.append(obj("Outcome", comps=[comp("Gamecontroller", Fail_panel="/HUD/FailPanel",
                                              Completepanel="/HUD/CompletePanel", jetcontroller="/HUD/Controls"),
                                         comp("ResultPanel", panel="/HUD/CompletePanel", reward="/HUD/CompletePanel/Reward",
                                              checkpoints="/HUD/CompletePanel/Checkpoints",
                                              time="/HUD/CompletePanel/Time", coins="/HUD/CompletePanel/Coins",
                                              stars="/HUD/CompletePanel/Stars", best="/HUD/CompletePanel/Best")]))
    objects.append(obj("Music", comps=[comp("AudioSource", loop=True, playOnAwake=False),
                                       comp("GameMusic", music=".", clipstoPlay=["music_ambulance.wav", "music_city.wav"])]))
    objects.append(obj("Minimap", comps=[comp("Minimap", controls="/HUD/Controls")]))
    objects.append(common.diagnostics())
    objects.append(hud(mgr, not first_run))
    buses = [bus(B, first_run and B == table.FIRST_RUN_BUS, first_run) for B in range(BUS_COUNT)]
    if not first_run:
        # Last in /Buses on purpose: the chosen bus, switched on by the level manager, is then the
        # first object tagged "Player" and its pick-up controller the last one started. Inside
        # /Buses, whatever switches the level's buses off (the patient swap) reaches it too.
        buses.append(bus(DEFAULT_LOOK, True, False, name="DefaultBus", pos=(DEPOT[0], REST_Y, DEPOT[2]),
                         rot=(0, 90, 0), rider="Default"))
    objects.append(obj("Buses", children=buses))
    objects.append(obj("StartPoses", children=[
        obj("P%d" % L, pos=at(PLANS[L]["start"], START_Y), rot=(0, PLANS[L]["h"], 0)) for L in range(LEVEL_COUNT)]))
    objects.append(obj("Levels", children=[level(L, mgr) for L in range(LEVEL_COUNT)]))
    objects.append(obj("Spare", children=[
        obj("Passenger%d" % s, active=False, comps=[comp("Animator"), comp("NavAgent"),
                                                     comp("PassengerWalking", waypoint=".", fadePanel="/HUD/FadePanel",
                                                          button="/HUD/Controls/Start", startHint="/HUD/StartHint", joycon="/Buses/Bus0")])
        for s in (3, 5)]))
    objects.append(intros(relay))
    objects.append(obj("Dressing", children=[depot(first_run), billboard()] + festive()))
    objects.append(scenery())
    objects.append(fx.level_effects("/HUD/CompletePanel", "/Dressing/FestiveLook"))
    objects.append(common.save_notice())
    name = "GamePlayScene01" if first_run else "GamePlayScene"
    return {"name": name, "settings": {"materials": materials(), "sky": "Sky"}, "templates": templates(),
            "objects": objects}


if __name__ == "__main__":
    write("GamePlayScene", build(False), compact=True)
    write("GamePlayScene01", build(True), compact=True)
