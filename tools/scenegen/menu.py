"""The two menu scenes: "newmain" (the level manager returns here) and "MainMenu" (the back key
reloads it). Both are complete menus with the normal and the festive look."""
import common
from common import obj, comp, mesh, label, slider, panel, canvas, call, image, write
from buses import BUS_MATERIALS, garage_bus
import table

PRICES = table.prices_by_bus()
# prefix, entry command, title, first bus, level panel, level range: the mode table's, in its order.
MODES = [(m.prefix, m.entry, m.title, m.free_bus, m.level_panel, m.levels) for m in table.MODES]
FULL = dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))
# Buttons are drawn light: their labels need a dark ink to be read.
BUTTON_INK = (0.08, 0.1, 0.18, 1)


def button(*args, **kw):
    kw.setdefault("text_color", BUTTON_INK)
    return common.button(*args, **kw)


def primary(b):
    """The panel's primary action: keyboard and controller focus lands here when the panel opens."""
    b["components"].append(comp("DefaultFocus"))
    return b


def coins(r, size):
    """A coin counter: gold figures on a dark plate, readable over any part of the garage."""
    return common.plated(label("Coins", "0", r=r, size=size, color=(1, 0.85, 0.2, 1)))


def look_colours(festive):
    if festive:
        return dict(bg=(0.55, 0.05, 0.1, 0.55), panel=(0.1, 0.3, 0.12, 0.85), title=(1, 0.92, 0.3, 1))
    return dict(bg=(0.05, 0.15, 0.35, 0.45), panel=(0.05, 0.1, 0.2, 0.85), title=(1, 1, 1, 1))


def menu_canvas(name, ctl, festive, theme_cls):
    """One look's canvas; `ctl` is the path of the object carrying its menu controller."""
    cls = "MenuManagerFestive" if festive else "MenuManager"
    c = look_colours(festive)
    B = lambda cmd: [call(ctl, cls, "Buttons", cmd)]
    kids = []
    kids.append(image("Bgimage", c["bg"], r=FULL))
    main = [
        label("Title", "Holiday Bus Driver" if festive else "Bus Driver", r=dict(anchor_min=(0.5, 0.85), size=(900, 90)),
              size=64, color=c["title"]),
        # Clear of the ads: the top banner's band in the middle of the top edge and the rectangle
        # in the bottom-right corner (300 x 250) hold no control and no counter on any screen.
        coins(r=dict(anchor_min=(0.9, 0.93), size=(180, 50)), size=34),
        # A left column: the bus turning in the middle of the garage stays in view.
        primary(button("Play", "PLAY", B("Play"), r=dict(anchor_min=(0.16, 0.6), size=(300, 90)), size=40)),
        button("Setting", "Settings", B("Setting"), r=dict(anchor_min=(0.16, 0.46), size=(260, 60))),
        button("Quit", "Quit", B("Quit"), r=dict(anchor_min=(0.16, 0.35), size=(260, 60))),
        button("Privacy", "Privacy", B("Privacy"), r=dict(anchor_min=(0.12, 0.06), size=(180, 50)), size=20),
        button("RateUs", "Rate us", B("RateUs"), r=dict(anchor_min=(0.28, 0.06), size=(180, 50)), size=20),
        button("MoreGames", "More games", B("MoreGames"), r=dict(anchor_min=(0.44, 0.06), size=(180, 50)), size=20),
        button("BuyFestive" if not festive else "BackToNormal", "Festive look" if not festive else "Normal look",
               ([call("/Theme", "FestiveCondition", "BuyUI" if not festive else "AdCancel")]
                if theme_cls == "FestiveCondition" else
                [call("/Theme", "FestiveControllere", "ChangeCondition", "Normal" if festive else "Festive")]),
               r=dict(anchor_min=(0.6, 0.06), size=(180, 50)), size=20),
        button("Buy2", "Bonus bus", [call(ctl, cls, "buy1")], r=dict(anchor_min=(0.16, 0.24), size=(260, 60))),
    ]
    kids.append(panel("Mainmenupanel", (0, 0, 0, 0), main))
    modes = [label("Title", "Choose a mode", r=dict(anchor_min=(0.5, 0.85), size=(700, 80)), size=48, color=c["title"])]
    for i, (p, entry, title, first, lvl, rng) in enumerate(MODES):
        b = button("Mode_" + p, title, B(entry), r=dict(anchor_min=(0.2 + 0.2 * i, 0.5), size=(230, 150)), size=28)
        modes.append(primary(b) if i == 0 else b)
    modes.append(button("Back", "Back", B("Back"), r=dict(anchor_min=(0.08, 0.9), size=(140, 56))))
    kids.append(panel("ModePanel", c["panel"], modes, active=False))
    for p, entry, title, first, lvl, rng in MODES:
        g = [
            label("Title", title + " garage", r=dict(anchor_min=(0.5, 0.86), size=(700, 70)), size=40, color=c["title"]),
            coins(r=dict(anchor_min=(0.9, 0.93), size=(180, 50)), size=30),
            button("Prev", "<", B(p + "Prev"), r=dict(anchor_min=(0.08, 0.5), size=(90, 90)), size=48, active=False),
            button("Next", ">", B(p + "Next"), r=dict(anchor_min=(0.92, 0.5), size=(90, 90)), size=48),
            button("Buy", "Buy", B(p + "Buy"), r=dict(anchor_min=(0.5, 0.16), size=(220, 70)), active=False),
            panel("Price", (0, 0, 0, 0.6), [label("PriceText", "Just in $%d" % PRICES[first + 1], r=FULL, size=30)],
                  r=dict(anchor_min=(0.5, 0.28), size=(300, 60)), active=False),
            panel("NoAmount", (0.5, 0.05, 0.05, 0.9), [
                label("Text", "Not enough coins", r=dict(anchor_min=(0.5, 0.65), size=(500, 60)), size=32),
                primary(button("Ok", "OK", [call("./../..", "ObjectSwitch", "Off")], r=dict(anchor_min=(0.5, 0.25), size=(160, 56)))),
            ], r=dict(anchor_min=(0.5, 0.5), size=(560, 260)), active=False),
            primary(button("NextMode", "Select levels", B(p + "NextMode"), r=dict(anchor_min=(0.2, 0.1), size=(260, 70)))),
            button("Back", "Back", B(p + "Back"), r=dict(anchor_min=(0.08, 0.92), size=(140, 56))),
        ]
        gp = panel(p + "GaragePanel", (0, 0, 0, 0), g, active=False)
        # The not-enough-coins panel closes itself through its own switch.
        g[6]["components"].append(comp("ObjectSwitch"))
        g[6]["children"][1]["components"][0]["fields"]["onClick"] = [call("./..", "ObjectSwitch", "Off")]
        kids.append(gp)
    shared = [
        label("Title", "All buses", r=dict(anchor_min=(0.5, 0.86), size=(600, 70)), size=40, color=c["title"]),
        button("Prev", "<", B("Prev"), r=dict(anchor_min=(0.08, 0.5), size=(90, 90)), size=48),
        button("Next", ">", B("Next"), r=dict(anchor_min=(0.92, 0.5), size=(90, 90)), size=48),
        primary(button("NextMode", "Select levels", B("NextMode"), r=dict(anchor_min=(0.2, 0.1), size=(260, 70)))),
        button("Back", "Back", B("gBack"), r=dict(anchor_min=(0.08, 0.92), size=(140, 56))),
    ]
    kids.append(panel("geragePanel", (0, 0, 0, 0), shared, active=False))
    for p, entry, title, first, lvl, rng in MODES:
        items = [label("Title", title + ": choose a level", r=dict(anchor_min=(0.5, 0.85), size=(800, 70)), size=40,
                       color=c["title"])]
        for k, level in enumerate(rng):
            b = button("Level%d" % (k + 1), str(k + 1), [call(ctl, cls, "LoadLevel", level)],
                       r=dict(anchor_min=(0.18 + 0.16 * k, 0.5), size=(150, 150)), size=56)
            # The level's best time and stars, along the foot of its button once it was completed.
            b["children"].append(label("Best", "", r=dict(anchor_min=(0.04, 0.03), anchor_max=(0.96, 0.27), size=(0, 0)),
                                       size=17, color=(0.08, 0.1, 0.18, 1)))
            b["components"].append(comp("LevelBest", level=level, label="./Best"))
            items.append(primary(b) if k == 0 else b)
        items.append(button("Back", "Back", B("Back"), r=dict(anchor_min=(0.08, 0.92), size=(140, 56))))
        kids.append(panel(lvl, c["panel"], items, active=False))
    sliders_music = "MusicSliderF" if festive else "MusicSlider"
    sliders_sound = "SoundSliderF" if festive else "SoundSlider"
    settings = [
        label("Title", "Settings", r=dict(anchor_min=(0.5, 0.85), size=(600, 70)), size=44, color=c["title"]),
        label("MusicLabel", "Music", r=dict(anchor_min=(0.3, 0.62), size=(200, 50)), size=30),
        slider(sliders_music, [], r=dict(anchor_min=(0.58, 0.62), size=(420, 40))),
        label("SoundLabel", "Sound", r=dict(anchor_min=(0.3, 0.48), size=(200, 50)), size=30),
        slider(sliders_sound, [], r=dict(anchor_min=(0.58, 0.48), size=(420, 40))),
        # Left of the middle: the settings show the rectangle ad in the bottom-right corner, which
        # reaches further in on screens narrower than 16:9.
        label("AdsLabel", "Personalised ads", r=dict(anchor_min=(0.24, 0.34), size=(300, 50)), size=26),
        button("AdsYes", "Allow", [call("/Consent", "AdConsent", "GiveConsent")], r=dict(anchor_min=(0.44, 0.34), size=(150, 50)),
               size=22),
        button("AdsNo", "Refuse", [call("/Consent", "AdConsent", "RefuseConsent")],
               r=dict(anchor_min=(0.58, 0.34), size=(150, 50)), size=22),
        primary(button("Ok", "OK", B("okSetting"), r=dict(anchor_min=(0.5, 0.16), size=(200, 64)))),
        button("Controls", "Display and controls", [call("/%s/controls_panel" % name, "SettingsScreen", "Open")],
               r=dict(anchor_min=(0.27, 0.16), size=(300, 56)), size=22),
    ]
    kids.append(panel("setting_panel", c["panel"], settings, active=False))
    kids.append(controls_panel(name, c))
    quit_items = [
        label("Question", "Leave the game?", r=dict(anchor_min=(0.5, 0.62), size=(700, 80)), size=44),
        button("Yes", "Yes", B("Yes"), r=dict(anchor_min=(0.38, 0.4), size=(200, 70))),
        primary(button("No", "No", B("No"), r=dict(anchor_min=(0.62, 0.4), size=(200, 70)))),
    ]
    kids.append(panel("quit_panel", c["panel"], quit_items, active=False))
    return canvas(name, kids)


def controls_panel(canvas_name, c):
    """The display and controls screen: each button shows a setting and changes it; the key rows
    wait for a key. Its texts are filled in by its SettingsScreen component."""
    me = "/%s/controls_panel" % canvas_name
    S = lambda method, arg=None: [call(me, "SettingsScreen", method, arg)]
    left = [("Fullscreen", S("Toggle", "fullscreen")), ("Vsync", S("Toggle", "vsync")),
            ("Quality", S("Next", "quality")), ("Camera", S("Next", "camera")),
            ("DeadZone", S("Next", "dead_zone")), ("InvertSteering", S("Toggle", "invert_steering")),
            ("InvertThrottle", S("Toggle", "invert_throttle"))]
    right = [("Key_" + a, S("Rebind", a)) for a in ("accelerate", "reverse", "steer_left", "steer_right")]
    rows = []
    for column, x in ((left, 0.3), (right, 0.7)):
        for k, (row, calls) in enumerate(column):
            b = button(row, row, calls, r=dict(anchor_min=(x, 0.72 - 0.08 * k), size=(340, 50)), size=22)
            rows.append(primary(b) if row == "Fullscreen" else b)
    items = [
        label("Title", "Display and controls", r=dict(anchor_min=(0.5, 0.85), size=(700, 70)), size=40, color=c["title"]),
        panel("Rows", (0, 0, 0, 0), rows),
        panel("Prompt", (0.02, 0.05, 0.12, 0.95), [
            label("Text", "press a key", r=dict(anchor_min=(0.5, 0.66), size=(640, 60)), size=32),
            primary(button("Cancel", "Cancel", S("CancelRebind"), r=dict(anchor_min=(0.5, 0.26), size=(180, 56)))),
        ], r=dict(anchor_min=(0.5, 0.5), size=(700, 220)), active=False),
        label("Message", "", r=dict(anchor_min=(0.7, 0.4), size=(420, 44)), size=20),
        button("Back", "Back", S("Close"), r=dict(anchor_min=(0.08, 0.92), size=(140, 56))),
    ]
    p = panel("controls_panel", c["panel"], items, active=False)
    p["components"].append(comp("SettingsScreen", settingsPanel="/%s/setting_panel" % canvas_name))
    return p


def controller(name, cls, cv):
    """The menu controller object of one look, with every scene-assigned field filled."""
    f = {
        "ModePanel": cv + "/ModePanel", "Bgimage": cv + "/Bgimage", "Mainmenupanel": cv + "/Mainmenupanel",
        "Levelselectionpanel": cv + "/Levelselectionpanel",
        "LevelSelectionPanelPassengerMode": cv + "/LevelSelectionPanelPassengerMode",
        "Levelselectionpanelschoolbus": cv + "/Levelselectionpanelschoolbus", "quit_panel": cv + "/quit_panel",
        "setting_panel": cv + "/setting_panel", "ambuLevels": cv + "/ambuLevels", "isBusSelectionActive": True,
        "geragePanel": cv + "/geragePanel", "buses": ["/Garage/Turntable/Bus%d" % i for i in range(table.BUS_COUNT)],
        "wings": ["/Garage/Turntable/Bus%d/%s" % (table.SCHOOL.bought_bus, w) for w in ("WingLeft", "WingRight")],
        "busesPrice": PRICES, "mainCAm": "/MenuCamera", "Nbutton": cv + "/geragePanel/Next",
        "Pbutton": cv + "/geragePanel/Prev", "Scorepoint": cv + "/Mainmenupanel/Coins",
        "buyy2": cv + "/Mainmenupanel/Buy2",
        "privacyPolicyUrl": "https://busgame.example.org/privacy",
        "rateUsUrl": "https://store.example.org/apps/busgame",
        "moreGamesUrl": "https://store.example.org/developer/busgame-team",
    }
    for p, entry, title, first, lvl, rng in MODES:
        g = cv + "/" + p + "GaragePanel"
        f.update({p + "GaragePanel": g, p + "Pbutton": g + "/Prev", p + "Nbutton": g + "/Next",
                  p + "BuyButton": g + "/Buy", p + "PricePanel": g + "/Price", p + "NoAmount": g + "/NoAmount",
                  p + "ScorePoint": g + "/Coins", p + "priceText": g + "/Price/PriceText"})
    return obj(name, comps=[comp(cls, **f)])


def build(scene_name, theme_component):
    mats = dict(BUS_MATERIALS)
    mats.update({
        "SkyNormal": {"color": [0.45, 0.68, 0.92, 1], "unlit": True},
        "SkyFestive": {"color": [0.12, 0.14, 0.32, 1], "unlit": True},
        "Floor": {"color": [0.55, 0.55, 0.58, 1], "texture": "pavement", "tile": [2, 2]},
        "Wall": {"color": [0.8, 0.78, 0.72, 1], "texture": "pavement", "tile": [3, 3]},
        "Turntable": {"color": [0.3, 0.3, 0.32, 1]},
        "GlowParent": {"color": [1, 1, 1, 1], "_TintColor": [1, 0, 0, 1], "unlit": True},
        "GlowChild": {"color": [1, 1, 1, 1], "_TintColor": [1, 0, 0, 1], "unlit": True},
        "Snow": {"color": [0.97, 0.98, 1, 1]},
        "Pine": {"color": [0.05, 0.4, 0.15, 1]},
        "Lights": {"color": [1, 0.85, 0.2, 1], "unlit": True},
    })
    festive_decor = obj("FestiveDecor", active=False, children=[
        mesh("SnowFloor", "box", "Snow", pos=(0, 0.06, 0), scale=(30, 0.1, 30)),
        mesh("Tree", "cylinder", "Pine", pos=(-7, 2.5, 6), scale=(2.5, 5, 2.5)),
        mesh("TreeTop", "sphere", "Pine", pos=(-7, 5.5, 6), scale=(2, 2, 2)),
        mesh("Garland", "box", "GlowParent", pos=(0, 7.5, 9.8), scale=(20, 0.3, 0.2)),
        mesh("Star", "sphere", "GlowChild", pos=(-7, 7.0, 6), scale=(0.8, 0.8, 0.8)),
    ])
    normal_decor = obj("NormalDecor", children=[
        mesh("Plant", "cylinder", "Pine", pos=(7, 1, 6), scale=(1.2, 2, 1.2)),
        mesh("Sign", "box", "GlowParent", pos=(0, 7.5, 9.8), scale=(8, 1, 0.2)),
    ])
    if theme_component == "FestiveCondition":
        theme = comp("FestiveCondition", NormalUi=["/Canvas", "/NormalDecor", "/MenuNormal"],
                     FestiveUi=["/CanvasFestive", "/FestiveDecor", "/MenuFestive"])
    else:
        theme = comp("FestiveControllere", NormalUi=["/Canvas", "/NormalDecor", "/MenuNormal"],
                     FestiveUi=["/CanvasFestive", "/FestiveDecor", "/MenuFestive"],
                     skyboxes=["SkyNormal", "SkyFestive"], glowParent="GlowParent", glowChild="GlowChild")
    objects = [
        # The theme switcher comes first: it settles which look's controller starts.
        obj("Theme", comps=[theme]),
        obj("Consent", comps=[comp("AdConsent")]),
        # The menu camera wins while it is on; garages switch it off and the closer garage camera shows the bus.
        obj("MenuCamera", tag="MainCamera", pos=(0, 4.5, -14), rot=(10, 0, 0), comps=[comp("Camera", depth=1.0)]),
        obj("GarageCamera", pos=(-9, 4.0, -9), rot=(15, 45, 0), comps=[comp("Camera", depth=0.0)]),
        obj("Sun", rot=(50, -30, 0), comps=[comp("Light", intensity=1.0)]),
        obj("Garage", children=[
            mesh("Floor", "box", "Floor", pos=(0, -0.05, 0), scale=(30, 0.1, 30)),
            mesh("BackWall", "box", "Wall", pos=(0, 5, 10), scale=(30, 10, 0.2)),
            mesh("LeftWall", "box", "Wall", pos=(-15, 5, 0), scale=(0.2, 10, 30)),
            mesh("RightWall", "box", "Wall", pos=(15, 5, 0), scale=(0.2, 10, 30)),
            obj("Turntable", tag="Player", children=[mesh("Plate", "cylinder", "Turntable", pos=(0, 0.02, 0),
                                                            scale=(13, 0.05, 13))]
                # The menu's controller switches every bus off but the last, which shows at the start.
                + [garage_bus(i, active=(i == table.BUS_COUNT - 1)) for i in range(table.BUS_COUNT)]),
        ]),
        normal_decor, festive_decor,
        controller("MenuNormal", "MenuManager", "/Canvas"),
        controller("MenuFestive", "MenuManagerFestive", "/CanvasFestive"),
        obj("Music", comps=[
            comp("AudioSource", clip="music_city.wav", loop=True, playOnAwake=True, volume=1.0),
            comp("Musiccontroller", musicSlider="/Canvas/setting_panel/MusicSlider",
                 soundSlider="/Canvas/setting_panel/SoundSlider",
                 musicSliderF="/CanvasFestive/setting_panel/MusicSliderF",
                 soundSliderF="/CanvasFestive/setting_panel/SoundSliderF"),
        ]),
        menu_canvas("Canvas", "/MenuNormal", False, theme_component),
        menu_canvas("CanvasFestive", "/MenuFestive", True, theme_component),
    ]
    objects[-1]["active"] = False
    for o in objects:
        if o["name"] == "MenuFestive":
            o["active"] = False
    objects.append(common.diagnostics())
    objects.append(common.save_notice())
    scene = {"name": scene_name, "settings": {"materials": mats, "sky": "SkyNormal"}, "objects": objects}
    write(scene_name, scene)


if __name__ == "__main__":
    build("newmain", "FestiveCondition")
    build("MainMenu", "FestiveControllere")
