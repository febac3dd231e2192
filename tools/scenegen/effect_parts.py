"""Particle effects as scene objects: emitters with their looks, and the game components that drive
them. Used by the gameplay scenes (on the buses, the gates, the level end) and by the showcase."""
from common import obj, comp

GRAVITY = [0.0, -9.81, 0.0]


def emitter(**fields):
    return comp("ParticleEmitter", **fields)


def exhaust_emitter():
    # A mid grey that rises: it reads against the asphalt below and the bus and sky behind.
    return emitter(rate=40.0, maxParticles=300, lifetimeMin=1.4, lifetimeMax=2.4, speedMin=0.8, speedMax=1.8,
                   coneAngle=18.0, direction=[0.0, 0.45, -1.0], gravity=[0.0, 1.0, 0.0], drag=0.8, startSize=0.5,
                   endSize=2.6, startColor=[0.5, 0.5, 0.53, 0.8], endColor=[0.78, 0.78, 0.8, 0.0], blend="alpha",
                   shape="soft", softness=0.6)


def exhaust():
    """Tailpipe smoke at the back of a bus (bus frame: length along +z, back at z = -5.5)."""
    return obj("Exhaust", pos=(0.85, 0.45, -5.6), comps=[exhaust_emitter(), comp("ExhaustSmoke", emitter=".")])


def dust_emitter(playing=False):
    return emitter(playing=playing, rate=45.0, maxParticles=260, lifetimeMin=1.0, lifetimeMax=2.0, speedMin=0.8,
                   speedMax=2.4, coneAngle=55.0, direction=[0.0, 1.0, -0.6], gravity=[0.0, -0.8, 0.0], drag=1.2,
                   radius=0.3, startSize=0.6, endSize=2.8, startColor=[0.62, 0.5, 0.34, 0.75],
                   endColor=[0.7, 0.62, 0.5, 0.0], blend="alpha", shape="soft", softness=0.8)


def wheel_dust(name, pos, roads):
    return obj(name, pos=pos, comps=[dust_emitter(), comp("WheelDust", emitter=".", roads=roads)])


def sparks_emitter():
    return emitter(rate=0.0, burstOnPlay=0, maxParticles=300, lifetimeMin=0.4, lifetimeMax=1.0, speedMin=4.0,
                   speedMax=11.0, coneAngle=70.0, direction=[0.0, 1.0, 0.0], gravity=GRAVITY, drag=0.6,
                   startSize=0.28, endSize=0.08, startColor=[1.0, 0.85, 0.4, 1.0], endColor=[1.0, 0.35, 0.05, 0.0],
                   blend="additive", shape="dot", softness=0.0)


def puff_emitter():
    return emitter(rate=0.0, maxParticles=60, lifetimeMin=0.8, lifetimeMax=1.4, speedMin=0.5, speedMax=1.8,
                   coneAngle=80.0, direction=[0.0, 1.0, 0.0], gravity=[0.0, 0.4, 0.0], drag=1.5, radius=0.4,
                   startSize=0.6, endSize=2.4, startColor=[0.5, 0.48, 0.45, 0.6], endColor=[0.6, 0.58, 0.55, 0.0],
                   blend="alpha", shape="soft", softness=0.7)


def crash_effects():
    """Children of a bus and the component on it: sparks and a puff where it hits hard."""
    kids = [obj("Sparks", comps=[sparks_emitter()]), obj("Puff", comps=[puff_emitter()])]
    return kids, comp("CollisionSparks", sparks="./Sparks", puff="./Puff", threshold=30000.0, sparkCount=120)


def spray_emitter():
    return emitter(playing=False, rate=60.0, maxParticles=200, lifetimeMin=0.3, lifetimeMax=0.7, speedMin=1.5,
                   speedMax=3.5, coneAngle=35.0, direction=[0.0, 0.8, -1.0], gravity=GRAVITY, drag=0.5, radius=0.2,
                   startSize=0.18, endSize=0.6, startColor=[0.8, 0.86, 0.92, 0.45], endColor=[0.85, 0.9, 0.95, 0.0],
                   blend="alpha", shape="soft", softness=0.3)


def rain_emitter(playing=False):
    return emitter(playing=playing, rate=900.0, maxParticles=1600, lifetimeMin=1.0, lifetimeMax=1.3, speedMin=11.0,
                   speedMax=13.0, coneAngle=4.0, direction=[0.1, -1.0, 0.0], radius=18.0, startSize=0.14,
                   endSize=0.14, startColor=[0.78, 0.85, 0.98, 0.7], endColor=[0.78, 0.85, 0.98, 0.55],
                   blend="alpha", shape="dot", softness=0.0)


def gate_burst_emitter():
    return emitter(rate=0.0, maxParticles=300, lifetimeMin=0.8, lifetimeMax=1.6, speedMin=3.0, speedMax=8.0,
                   coneAngle=60.0, direction=[0.0, 1.0, 0.0], gravity=[0.0, -4.0, 0.0], drag=0.8, radius=3.0,
                   startSize=0.3, endSize=0.1, startColor=[0.7, 1.0, 0.4, 1.0], endColor=[1.0, 0.9, 0.2, 0.0],
                   blend="additive", shape="dot", softness=0.0)


CONFETTI_TINTS = [[1.0, 0.2, 0.25, 1.0], [1.0, 0.85, 0.1, 1.0], [0.2, 0.55, 1.0, 1.0], [0.3, 0.9, 0.4, 1.0],
                  [0.95, 0.4, 0.9, 1.0]]


def confetti_emitter():
    return emitter(rate=0.0, maxParticles=800, lifetimeMin=2.5, lifetimeMax=4.0, speedMin=6.0, speedMax=12.0,
                   coneAngle=35.0, direction=[0.0, 1.0, 0.0], gravity=[0.0, -3.0, 0.0], drag=1.4, radius=1.0,
                   startSize=0.35, endSize=0.35, startColor=[1.0, 1.0, 1.0, 1.0], endColor=[1.0, 1.0, 1.0, 0.0],
                   tints=CONFETTI_TINTS, blend="alpha", shape="flake", softness=0.0)


def snow_emitter():
    return emitter(playing=False, rate=120.0, maxParticles=900, lifetimeMin=5.0, lifetimeMax=7.0, speedMin=0.6,
                   speedMax=1.2, coneAngle=30.0, direction=[0.0, -1.0, 0.0], radius=16.0, startSize=0.22,
                   endSize=0.22, startColor=[1.0, 1.0, 1.0, 0.9], endColor=[1.0, 1.0, 1.0, 0.0], blend="alpha",
                   shape="flake", softness=0.0)


def glitter_emitter():
    return emitter(rate=0.0, maxParticles=400, lifetimeMin=1.5, lifetimeMax=3.0, speedMin=2.0, speedMax=6.0,
                   coneAngle=50.0, direction=[0.0, 1.0, 0.0], gravity=[0.0, -1.5, 0.0], drag=1.0, radius=1.5,
                   startSize=0.18, endSize=0.05, startColor=[1.0, 0.9, 0.45, 1.0], endColor=[1.0, 0.75, 0.2, 0.0],
                   blend="additive", shape="dot", softness=0.0)


def celebration(name, pos, panel, festive_marker, active=True):
    """Confetti (and in the festive look snow and glitter) thrown when `panel` shows."""
    return obj(name, active=active, pos=pos, comps=[
        comp("LevelConfetti", panel=panel, festiveMarker=festive_marker, confetti="./Confetti", snow="./Snow",
             glitter="./Glitter", count=400)], children=[
        obj("Confetti", comps=[confetti_emitter()]),
        obj("Snow", pos=(0, 14, 0), comps=[snow_emitter()]),
        obj("Glitter", comps=[glitter_emitter()])])


def glow_emitter():
    return emitter(rate=0.0, maxParticles=8, lifetimeMin=0.45, lifetimeMax=0.45, speedMin=0.0, speedMax=0.0,
                   startSize=4.0, endSize=4.6, startColor=[1.0, 0.1, 0.1, 1.0], endColor=[1.0, 0.1, 0.1, 0.0],
                   blend="additive", shape="soft", space="local", softness=0.4)


def ambulance_glow(pos=(0, 3.35, 4.6)):
    return obj("BeaconGlow", pos=pos, comps=[glow_emitter(), comp("FlashingGlow", emitter=".")])


def bus_effects(ambulance):
    """What every drivable bus carries: tailpipe smoke, dust off the rear wheels off the road, and on
    the ambulances the beacon's glow."""
    kids = [exhaust(), wheel_dust("DustLeft", (-1.15, 0.1, -3.6), ROADS), wheel_dust("DustRight", (1.15, 0.1, -3.6), ROADS)]
    if ambulance:
        kids.append(ambulance_glow())
    return kids


# The materials of what counts as road under a wheel: the asphalt and the pavements.
ROADS = ["Road", "RoadLine", "Pavement"]


def level_effects(complete_panel, festive_marker):
    """The scene-wide effects of a gameplay scene: the shared gate burst, the confetti at the end
    and the weather (off)."""
    return obj("Effects", children=[
        obj("GateBurst", comps=[gate_burst_emitter()]),
        celebration("Celebration", (0, 0, 0), complete_panel, festive_marker),
        obj("Weather", comps=[comp("Weather", rain=False, fog=False, drops="./Drops")], children=[
            obj("Drops", comps=[rain_emitter()])]),
    ])
