#!/usr/bin/env python3
"""Prints the screen centre "X Y" of a control in a scene file for a window of W x H pixels, laid
out as the game lays out its controls (anchors, pivot, offset and size scaled from the canvas's
reference resolution), so a test can click where a player would see the control.

usage: ui_centre.py SCENE_FILE /Path/To/Control W H"""
import json
import math
import sys

UI_CLASSES = {"UIElement", "Image", "Text", "Button", "Slider", "Scrollbar"}


def find(objects, names):
    for o in objects:
        if o.get("name") == names[0]:
            return [o] if len(names) == 1 else [o] + find(o.get("children", []), names[1:])
    raise SystemExit("no object named %s" % names[0])


def fields(o, classes):
    for c in o.get("components", []):
        if c.get("class") in classes:
            return c.get("fields", {})
    return None


def scale_of(chain, W, H):
    for o in reversed(chain):
        f = fields(o, {"Canvas"})
        if f is not None:
            rw, rh = f.get("referenceWidth", 1280.0), f.get("referenceHeight", 720.0)
            t = min(max(f.get("matchWidthOrHeight", 0.5), 0.0), 1.0)
            return 2 ** (math.log2(W / rw) * (1 - t) + math.log2(H / rh) * t)
    return 1.0


def rect(chain, W, H, scale):
    parent = (0.0, 0.0, float(W), float(H))
    o = chain[-1]
    if fields(o, {"Canvas"}) is not None:
        return parent
    for i in range(len(chain) - 2, -1, -1):
        if fields(chain[i], {"Canvas"}) is not None:
            break
        if fields(chain[i], UI_CLASSES) is not None:
            parent = rect(chain[:i + 1], W, H, scale)
            break
    f = fields(o, UI_CLASSES) or {}
    amin, amax = f.get("anchorMin", [0.5, 0.5, 0]), f.get("anchorMax", [0.5, 0.5, 0])
    pivot, pos, size = f.get("pivot", [0.5, 0.5, 0]), f.get("anchoredPosition", [0, 0, 0]), f.get("sizeDelta", [100, 30, 0])
    px0, py0, pw, ph = parent
    ax0, ax1 = px0 + amin[0] * pw, px0 + amax[0] * pw
    ay0, ay1 = py0 + amin[1] * ph, py0 + amax[1] * ph
    w, h = (ax1 - ax0) + size[0] * scale, (ay1 - ay0) + size[1] * scale
    cx = ax0 + (ax1 - ax0) * pivot[0] + pos[0] * scale
    cy = ay0 + (ay1 - ay0) * pivot[1] + pos[1] * scale
    return (cx - pivot[0] * w, cy - pivot[1] * h, w, h)


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    scene, path, W, H = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(scene) as f:
        doc = json.load(f)
    chain = find(doc["objects"], [n for n in path.split("/") if n])
    x, y, w, h = rect(chain, W, H, scale_of(chain, W, H))
    print("%d %d" % (round(x + w / 2), round(y + h / 2)))


if __name__ == "__main__":
    main()
