"""Small builders for busgame scene files (JSON). The scene files under content/scenes are generated
from these scripts and committed; run the script that wrote a file (its "generated_by" key) after
changing it. SCENEGEN_OUT=DIR writes the scenes there instead (the regeneration test does)."""
import inspect
import json
import os

SCENES = os.environ.get("SCENEGEN_OUT") or os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes")
HERE = os.path.dirname(os.path.abspath(__file__))


def obj(name, *, tag=None, active=True, pos=None, rot=None, scale=None, comps=None, children=None, template=None, setv=None):
    o = {"name": name}
    if template:
        o = {"template": template, "name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(float(v), 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(float(v), 3) for v in rot]
    if scale is not None:
        o["scale"] = [round(float(v), 3) for v in scale]
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    if setv:
        o["set"] = setv
    return o


def comp(cls, enabled=True, **fields):
    c = {"class": cls}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def mesh(name, shape, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, **kw):
    return obj(name, pos=pos, scale=scale, rot=rot, comps=[comp("MeshRenderer", mesh=shape, material=material)], **kw)


def model(name, model_name, materials=(), pos=(0, 0, 0), rot=None, scale=None, comps=None, **kw):
    """An object drawing a generated model (content/models/MODEL.glb, from tools/gen_models); the
    materials fill the model's slots in order (a livery, a shirt)."""
    fields = {"model": model_name}
    if materials:
        fields["materials"] = list(materials)
    return obj(name, pos=pos, rot=rot, scale=scale, comps=[comp("ModelRenderer", **fields)] + (comps or []), **kw)


def person(name="Figure", shirt="ShirtA", skin="Skin", trousers=None, **kw):
    """A person 1.78 m tall standing on the object's origin, facing +z; walks while an Animator
    above it has "walk" on."""
    return model(name, "person", [shirt, skin] + ([trousers] if trousers else []), **kw)


# ----- UI ---------------------------------------------------------------------------------------

def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(200, 60), pivot=(0.5, 0.5)):
    """Anchors are written bottom-up here (y = 0 is the bottom edge, as layouts are usually drawn);
    the engine's rectangles run top-down, so y is flipped on the way out."""
    anchor_max = anchor_max or anchor_min
    return {
        "anchorMin": [anchor_min[0], round(1 - anchor_max[1], 4), 0],
        "anchorMax": [anchor_max[0], round(1 - anchor_min[1], 4), 0],
        "anchoredPosition": [pos[0], -pos[1], 0],
        "sizeDelta": [size[0], size[1], 0],
        "pivot": [pivot[0], round(1 - pivot[1], 4), 0],
    }


def call(target, cls, method, argument=None):
    b = {"target": target, "class": cls, "method": method}
    if argument is not None:
        b["argument"] = argument
    return b


def label(name, text, *, r=None, size=28, color=(1, 1, 1, 1), align=4, active=True):
    f = dict(rect(**(r or {})))
    f.update(text=text, fontSize=size, color=list(color), alignment=align)
    return obj(name, active=active, comps=[comp("Text", **f)])


def image(name, color, *, r=None, active=True, children=None):
    f = dict(rect(**(r or {})))
    f.update(color=list(color))
    return obj(name, active=active, comps=[comp("Image", **f)], children=children)


def button(name, text, calls, *, r=None, active=True, size=26, text_color=(1, 1, 1, 1)):
    f = dict(rect(**(r or {})))
    f["onClick"] = calls
    return obj(name, active=active, comps=[comp("Button", **f)],
               children=[label("Label", text, r=dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)), size=size,
                                color=text_color)])


def slider(name, calls, *, r=None, value=1.0):
    f = dict(rect(**(r or {})))
    f.update(minValue=0.0, maxValue=1.0, value=value, onValueChanged=calls)
    return obj(name, comps=[comp("Slider", **f)])


def panel(name, color, children, *, r=None, active=True):
    f = dict(rect(**(r or dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)))))
    f["color"] = list(color)
    f["raycastTarget"] = False
    return obj(name, active=active, comps=[comp("Image", **f)], children=children)


def canvas(name, children, active=True):
    return obj(name, active=active, comps=[comp("Canvas", referenceWidth=1280.0, referenceHeight=720.0,
                                                  matchWidthOrHeight=0.5)], children=children)


def write(name, scene, compact=False):
    """`compact` writes one line per top-level object: big scenes load faster and still diff by object.
    The file names the script that called this, so a reader knows to edit that instead."""
    caller = os.path.abspath(inspect.stack()[1].filename)
    source = os.path.relpath(caller, os.path.join(HERE, "..", "..")).replace(os.sep, "/")
    scene = dict(scene)
    scene = {"name": scene.pop("name"), "generated_by": source, **scene} if "name" in scene else \
        {"generated_by": source, **scene}
    path = os.path.join(SCENES, name + ".json")
    with open(path, "w") as f:
        if not compact:
            json.dump(scene, f, indent=1)
        else:
            f.write("{\n")
            keys = list(scene.keys())
            for i, k in enumerate(keys):
                v = scene[k]
                tail = "," if i + 1 < len(keys) else ""
                if isinstance(v, list):
                    f.write(json.dumps(k) + ": [\n")
                    for j, item in enumerate(v):
                        f.write(" " + json.dumps(item, separators=(",", ":")) + ("," if j + 1 < len(v) else "") + "\n")
                    f.write("]" + tail + "\n")
                elif isinstance(v, dict) and k == "templates":
                    f.write(json.dumps(k) + ": {\n")
                    items = list(v.items())
                    for j, (tk, tv) in enumerate(items):
                        f.write(" " + json.dumps(tk) + ": " + json.dumps(tv, separators=(",", ":"))
                                + ("," if j + 1 < len(items) else "") + "\n")
                    f.write("}" + tail + "\n")
                else:
                    f.write(json.dumps(k) + ": " + json.dumps(v, separators=(",", ":")) + tail + "\n")
            f.write("}\n")
    print("wrote", os.path.normpath(path))


def save_notice():
    """The notice shown while progress waits to be saved: its own canvas above every other, under
    the top banner's band, taking no taps."""
    text = label("Text", "", r=dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(-24, 0)), size=22,
                 color=(1, 0.96, 0.8, 1))
    text["components"][0]["fields"]["raycastTarget"] = False
    box = panel("Panel", (0.4, 0.04, 0.04, 0.95), [text], r=dict(anchor_min=(0.5, 1), pos=(0, -88), size=(860, 44)),
                active=False)
    o = obj("SaveNotice", comps=[comp("Canvas", referenceWidth=1280.0, referenceHeight=720.0, matchWidthOrHeight=0.5,
                                      sortOrder=100),
                                 comp("SaveNotice", panel="/SaveNotice/Panel", message="/SaveNotice/Panel/Text")],
            children=[box])
    return o


def diagnostics():
    """The frame-rate overlay, off until F10 switches it on."""
    return obj("Diagnostics", comps=[comp("FPSDisplay", enabled=False), comp("FPSToggle")])


def plated(o, color=(0.04, 0.05, 0.1, 0.8)):
    """Puts a plate of colour behind a label, on its own rectangle and taking no taps: text over
    the 3D world needs something steady behind it to be read."""
    f = o["components"][0]["fields"]
    plate = {k: f[k] for k in ("anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot")}
    plate.update(color=list(color), raycastTarget=False)
    o["components"].insert(0, comp("Image", **plate))
    return o
