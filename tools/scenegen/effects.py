"""The effects showcase ("Effects", after the game's scenes in the build list; `busgame --scene
Effects`): a small lit set with an ambulance bus, and one effect shown at a time. Right / Left (the
controller's shoulder buttons, the on-screen arrows) step through them, A / D and Q / E orbit the
camera, W / S zoom, L switches the sun off and on."""
import common
from common import obj, comp, mesh, label, panel, canvas, call, write, plated
from buses import BUS_MATERIALS, body_parts
import effect_parts as fx

SHOW = "/Showcase"


def button(*args, **kw):
    kw.setdefault("text_color", (0.08, 0.1, 0.18, 1))
    return common.button(*args, **kw)


def materials():
    m = dict(BUS_MATERIALS)
    m.update({
        "Sky": {"color": [0.45, 0.65, 0.92, 1.0], "unlit": True},
        "Grass": {"color": [0.3, 0.52, 0.22, 1], "texture": "grass", "tile": [6, 6]},
        "Road": {"color": [0.22, 0.22, 0.24, 1], "texture": "asphalt", "tile": [8, 8]},
        "Dirt": {"color": [0.55, 0.45, 0.32, 1]},
        "Crate": {"color": [0.6, 0.42, 0.22, 1]},
        "Wall": {"color": [0.75, 0.72, 0.66, 1], "texture": "facade", "tile": [4, 3.5]},
        "Checkpoint": {"color": [0.1, 0.75, 0.3, 1]},
        "GateGlow": {"color": [0.5, 1.0, 0.4, 1], "unlit": True},
        "Lamp": {"color": [1.0, 0.95, 0.7, 1], "unlit": True},
    })
    return m


def set_dressing():
    """Ground, a road through the set, a dirt patch, crates and a wall to catch the light."""
    return obj("Set", children=[
        mesh("Ground", "plane", "Grass", pos=(0, 0, 0), scale=(12, 1, 12)),
        mesh("Road", "box", "Road", pos=(0, 0.01, 0), scale=(9, 0.02, 120)),
        mesh("DirtPatch", "box", "Dirt", pos=(-8, 0.015, -6), scale=(8, 0.02, 10)),
        mesh("CrateA", "box", "Crate", pos=(7, 0.6, 3), scale=(1.2, 1.2, 1.2)),
        mesh("CrateB", "box", "Crate", pos=(7.5, 0.5, 4.6), rot=(0, 25, 0), scale=(1.0, 1.0, 1.0)),
        mesh("Wall", "box", "Wall", pos=(-12, 3, 6), scale=(0.6, 6, 24)),
        mesh("LampPost", "cylinder", "Wall", pos=(6, 2.5, -8), scale=(0.2, 2.5, 0.2)),
        mesh("LampHead", "sphere", "Lamp", pos=(6, 5.1, -8), scale=(0.6, 0.6, 0.6)),
    ])


def gate(z):
    return [mesh("PostL", "box", "Checkpoint", pos=(-7, 3, z), scale=(0.4, 6, 0.4)),
            mesh("PostR", "box", "Checkpoint", pos=(7, 3, z), scale=(0.4, 6, 0.4)),
            mesh("Bar", "box", "GateGlow", pos=(0, 6, z), scale=(14.4, 0.5, 0.4))]


def with_burst(emitter_comp, n):
    emitter_comp["fields"]["burstOnPlay"] = n
    return emitter_comp


def effects():
    """(object, title) of every effect, in the order the showcase steps through them."""
    items = []
    # The exhaust at full throttle: the showcase bus does not drive, so its emitter runs as a
    # pressed pedal would make it.
    items.append((obj("Exhaust", pos=(0.85, 0.45, -5.6), comps=[fx.exhaust_emitter()]), "Exhaust smoke"))
    dust = fx.dust_emitter(playing=True)
    items.append((obj("WheelDust", pos=(-1.15, 0.1, -3.6), children=[
        obj("Rear", comps=[dust]), obj("Front", pos=(0, 0, 7.2), comps=[fx.dust_emitter(playing=True)])]),
        "Wheel dust off the road"))
    # Where a scrape would throw them: the bus's left flank, the side the camera starts on.
    items.append((obj("Sparks", pos=(-1.35, 0.8, 1.5), children=[
        obj("Sparks", comps=[with_burst(fx.sparks_emitter(), 90)]),
        obj("Puff", comps=[with_burst(fx.puff_emitter(), 14)])]), "Sparks and puff on a hit"))
    spray = []
    for i, (x, z) in enumerate([(-1.25, -3.6), (1.25, -3.6), (-1.25, 3.6), (1.25, 3.6)]):
        e = fx.spray_emitter()
        e["fields"]["playing"] = True
        spray.append(obj("Spray%d" % i, pos=(x, 0.15, z), comps=[e]))
    items.append((obj("Rain", pos=(0, 0, 0), children=[obj("Drops", pos=(0, 12, 0), comps=[fx.rain_emitter(True)])]
                      + spray), "Rain and wheel spray"))
    items.append((obj("GateBurst", pos=(0, 0, 16), children=gate(0) + [
        obj("Burst", pos=(0, 3, 0), comps=[with_burst(fx.gate_burst_emitter(), 160)])]), "Checkpoint gate burst"))
    c = fx.celebration("Confetti", (0, 0, 0), None, None)
    c["components"][0]["fields"]["followTag"] = ""
    items.append((c, "Level complete confetti"))
    f = fx.celebration("FestiveConfetti", (0, 0, 0), None, SHOW + "/Effects/FestiveConfetti")
    f["components"][0]["fields"]["followTag"] = ""
    items.append((f, "Festive snow and glitter"))
    items.append((obj("AmbulanceGlow", pos=(0, 3.35, 4.6), comps=[fx.glow_emitter(), comp("FlashingGlow", emitter=".")]),
                  "Ambulance light glow"))
    for i, (o, _) in enumerate(items):
        if i > 0:
            o["active"] = False
    return items


def hud():
    buttons = [
        button("Previous", "<", [call(SHOW, "EffectsShowcase", "Previous")],
               r=dict(anchor_min=(0.0, 0.0), pos=(100, 60), size=(96, 64)), size=34),
        button("Next", ">", [call(SHOW, "EffectsShowcase", "Next")],
               r=dict(anchor_min=(0.0, 0.0), pos=(560, 60), size=(96, 64)), size=34),
        button("Sun", "Sun", [call(SHOW, "EffectsShowcase", "ToggleSun")],
               r=dict(anchor_min=(0.0, 0.0), pos=(230, 60), size=(120, 64)), size=28),
        button("ZoomIn", "+", [call(SHOW, "EffectsShowcase", "ZoomIn")],
               r=dict(anchor_min=(0.0, 0.0), pos=(350, 60), size=(72, 64)), size=34),
        button("ZoomOut", "-", [call(SHOW, "EffectsShowcase", "ZoomOut")],
               r=dict(anchor_min=(0.0, 0.0), pos=(440, 60), size=(72, 64)), size=34),
    ]
    buttons[1]["components"].append(comp("DefaultFocus"))
    name = plated(label("Name", "", r=dict(anchor_min=(0.5, 1.0), pos=(0, -130), size=(760, 60)), size=34,
                        color=(1, 1, 1, 1)))
    hint = plated(label("Hint", "Left / Right: effect   A D Q E: orbit   W S: zoom   L: sun",
                        r=dict(anchor_min=(0.5, 1.0), pos=(0, -180), size=(760, 36)), size=20, color=(1, 1, 1, 1)))
    # The arrows belong to the showcase, as they belong to the bus while driving: they leave the focus alone.
    controls = obj("Controls", comps=[comp("UIElement", raycastTarget=False,
                                           **common.rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))),
                                      comp("DrivingControls")], children=buttons)
    return canvas("Canvas", [name, hint, controls])


def build():
    items = effects()
    bus = obj("Bus", pos=(0, 0, 0), children=body_parts(4))
    showcase = obj("Showcase", comps=[comp(
        "EffectsShowcase", effects=[SHOW + "/Effects/" + o["name"] for o, _ in items], titles=[t for _, t in items],
        label="/Canvas/Name", cameraObject="/Camera", sun="/Sun", moon="/Moon", yaw=35.0, pitch=18.0,
        distance=14.0, repeatSeconds=1.5)], children=[obj("Effects", children=[o for o, _ in items])])
    scene = {
        "name": "Effects",
        "settings": {"materials": materials(), "sky": "Sky"},
        "objects": [
            obj("Camera", tag="MainCamera", pos=(0, 5, -14), comps=[comp("Camera", fieldOfView=55.0)]),
            obj("Sun", rot=(48, -35, 0), comps=[comp("Light", intensity=1.0)]),
            obj("Moon", active=False, rot=(60, 140, 0), comps=[comp("Light", color=[0.55, 0.62, 0.9, 1], intensity=0.25)]),
            set_dressing(),
            bus,
            showcase,
            hud(),
            common.diagnostics(),
            common.save_notice(),
        ],
    }
    write("Effects", scene)


if __name__ == "__main__":
    build()
