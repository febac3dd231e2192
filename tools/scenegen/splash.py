"""The splash scene (build index 0): the title on a festive-yellow screen for 3 s."""
from common import obj, comp, label, image, canvas, mesh, write, save_notice, diagnostics

FULL = dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))


def build():
    scene = {
        "name": "Splash",
        "settings": {"materials": {"Sky": {"color": [0.98, 0.82, 0.25, 1.0], "unlit": True},
                                   "Bus": {"color": [0.98, 0.78, 0.05, 1]}, "Glass": {"color": [0.25, 0.4, 0.55, 1]},
                                   "Road": {"color": [0.2, 0.2, 0.22, 1]}},
                     "sky": "Sky"},
        "objects": [
            obj("SplashScreen", comps=[comp("Splash")]),
            obj("Camera", tag="MainCamera", pos=(0, 3, -16), rot=(8, 0, 0), comps=[comp("Camera")]),
            obj("Sun", rot=(50, -30, 0), comps=[comp("Light")]),
            obj("Logo", rot=(0, 35, 0), children=[
                mesh("Road", "box", "Road", pos=(0, -0.05, 0), scale=(40, 0.1, 8)),
                mesh("Body", "box", "Bus", pos=(0, 1.75, 0), scale=(2.5, 2.5, 11)),
                mesh("Windows", "box", "Glass", pos=(0, 2.3, 0), scale=(2.55, 0.9, 9)),
            ]),
            canvas("Canvas", [
                label("Title", "Bus Driver", r=dict(anchor_min=(0.5, 0.8), size=(900, 110)), size=84,
                      color=(0.55, 0.1, 0.05, 1)),
                label("Subtitle", "Training · School · Ambulance · City", r=dict(anchor_min=(0.5, 0.68), size=(900, 50)),
                      size=30, color=(0.3, 0.1, 0.05, 1)),
                label("Loading", "Loading...", r=dict(anchor_min=(0.5, 0.08), size=(400, 40)), size=24,
                      color=(0.3, 0.1, 0.05, 1)),
            ]),
            diagnostics(),
            save_notice(),
        ],
    }
    write("Splash", scene)


if __name__ == "__main__":
    build()
