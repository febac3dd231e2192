"""Buses: the generated bus model in each mode's livery, on wheels that turn."""
from common import obj, mesh, model
import table

# Materials every scene with buses declares.
BUS_MATERIALS = {
    "TrainingWhite": {"color": [0.93, 0.93, 0.9, 1], "texture": "busbody"},
    "TrainingRed": {"color": [0.85, 0.15, 0.12, 1]},
    "TrainingBlue": {"color": [0.15, 0.35, 0.8, 1], "texture": "busbody"},
    "SchoolYellow": {"color": [0.98, 0.78, 0.05, 1], "texture": "busbody"},
    "SchoolBlack": {"color": [0.08, 0.08, 0.08, 1]},
    "AmbulanceWhite": {"color": [0.97, 0.97, 0.97, 1], "texture": "busbody"},
    "AmbulanceRed": {"color": [0.9, 0.08, 0.1, 1]},
    "CityGreen": {"color": [0.1, 0.6, 0.3, 1], "texture": "busbody"},
    "CityBlue": {"color": [0.1, 0.3, 0.7, 1], "texture": "busbody"},
    "CityGrey": {"color": [0.75, 0.78, 0.8, 1]},
    "Glass": {"color": [0.25, 0.4, 0.55, 1], "texture": "buswindows", "tile": [1.6, 0]},
    "Tyre": {"color": [0.05, 0.05, 0.05, 1], "texture": "wheel"},
    "StopSign": {"color": [0.85, 0.05, 0.05, 1]},
    "Headlight": {"color": [1.0, 0.96, 0.82, 1], "unlit": True},
    "BrakeLight": {"color": [0.95, 0.08, 0.06, 1], "unlit": True},
    "Indicator": {"color": [1.0, 0.62, 0.05, 1], "unlit": True},
    "DoorGlass": {"color": [0.12, 0.2, 0.28, 1]},
    "Destination": {"color": [1, 1, 1, 1], "texture": "destination", "unlit": True},
}

# Per bus index: (body, stripe, roof) materials.
LIVERY = [
    ("TrainingWhite", "TrainingRed", "TrainingWhite"),
    ("TrainingWhite", "TrainingBlue", "TrainingBlue"),
    ("SchoolYellow", "SchoolBlack", "SchoolYellow"),
    ("SchoolYellow", "SchoolBlack", "SchoolBlack"),
    ("AmbulanceWhite", "AmbulanceRed", "AmbulanceWhite"),
    ("AmbulanceWhite", "AmbulanceRed", "AmbulanceRed"),
    ("CityGreen", "CityGrey", "CityGrey"),
    ("CityBlue", "CityGrey", "CityGrey"),
]


def body_parts(index, wheel_components=None):
    """The visible parts of bus `index`, centred on its origin at road level (length along +z): the
    modelled body in the mode's livery, and four wheels that turn (the front pair steers)."""
    body, stripe, roof = LIVERY[index]
    parts = [model("Body", "bus", [body, stripe, roof])]
    wheels = []
    for i, (x, z) in enumerate([(-1.15, 3.6), (1.15, 3.6), (-1.15, -3.6), (1.15, -3.6)]):
        comps = [dict(c) for c in (wheel_components or [])]
        if i < 2:
            for c in comps:
                if c["class"] == "VehicleAnimation":
                    c["fields"] = dict(c.get("fields", {}), steerDegrees=30.0)
        # The model's axle lies along x and it has a rim on both faces.
        wheels.append(model("Wheel%d" % i, "wheel", ["Tyre"], pos=(x, 0.55, z), comps=comps))
    parts += wheels
    if index in table.AMBULANCE.buses:
        parts.append(mesh("Cross", "box", "AmbulanceRed", pos=(0, 3.2, 0), scale=(0.4, 0.05, 1.6)))
        parts.append(mesh("CrossBar", "box", "AmbulanceRed", pos=(0, 3.2, 0), scale=(1.6, 0.05, 0.4)))
    return parts


def indicator_lamps(side):
    """The blinking lamps of one side (-1 left, 1 right): front, rear and a repeater on the flank;
    off until the driver signals."""
    x = 1.2 * side
    name = "IndicatorLeft" if side < 0 else "IndicatorRight"
    return obj(name, active=False, children=[
        mesh("Front", "box", "Indicator", pos=(x, 0.85, 5.53), scale=(0.22, 0.22, 0.03)),
        mesh("Rear", "box", "Indicator", pos=(x, 1.3, -5.53), scale=(0.22, 0.22, 0.03)),
        mesh("Side", "box", "Indicator", pos=(1.265 * side, 1.0, 4.0), scale=(0.03, 0.15, 0.35))])


def wing_parts():
    """The stop-sign arms of the school's second bus (hidden when it goes to level selection from the shared
    garage)."""
    return [mesh("WingLeft", "box", "StopSign", pos=(-1.6, 2.0, 3.5), scale=(0.7, 0.7, 0.05)),
            mesh("WingRight", "box", "StopSign", pos=(1.6, 2.0, 3.5), scale=(0.7, 0.7, 0.05))]


def garage_bus(index, active):
    children = body_parts(index)
    if index == table.SCHOOL.bought_bus:
        children += wing_parts()
    return obj("Bus%d" % index, active=active, children=children)
