"""The numbering of modes, buses and levels, from content/modes.json (the file the game reads too):
the generators take level ranges, bus indexes, prices, titles and menu names from here."""
import json
import os

FILE = os.path.join(os.path.dirname(__file__), "..", "..", "content", "modes.json")


class Mode:
    def __init__(self, d):
        self.name = d["name"]
        self.title = d["title"]
        self.prefix = d["prefix"]
        self.entry = d["entry"]
        self.finish_tag = d["finishTag"]
        self.level_panel = d["levelPanel"]
        self.buses = list(d["buses"])
        self.prices = list(d["prices"])
        self.first_level, self.last_level = d["levels"]

    @property
    def levels(self):
        return range(self.first_level, self.last_level + 1)

    @property
    def free_bus(self):
        return self.buses[0]

    @property
    def bought_bus(self):
        return self.buses[-1]


def _load():
    with open(FILE) as f:
        d = json.load(f)
    modes = [Mode(m) for m in d["modes"]]
    # The game refuses a table whose levels or buses do not follow each other; so do the scenes.
    expected = 0
    for m in modes:
        if m.first_level != expected or m.last_level < m.first_level:
            raise SystemExit("%s: the levels of mode %s must start at %d" % (FILE, m.name, expected))
        expected = m.last_level + 1
    buses = sorted(b for m in modes for b in m.buses)
    if buses != list(range(len(buses))):
        raise SystemExit("%s: the bus indexes must be 0 to %d, each in one mode" % (FILE, len(buses) - 1))
    return modes, d["firstRun"]["level"], d["firstRun"]["bus"], d["menuStartBus"]


MODES, FIRST_RUN_LEVEL, FIRST_RUN_BUS, MENU_START_BUS = _load()
LEVEL_COUNT = MODES[-1].last_level + 1
BUS_COUNT = sum(len(m.buses) for m in MODES)
BY_NAME = {m.name: m for m in MODES}
TRAINING, SCHOOL, AMBULANCE, PASSENGER = (BY_NAME[n] for n in ("training", "school", "ambulance", "passenger"))


def prices_by_bus():
    out = [0] * BUS_COUNT
    for m in MODES:
        for b, p in zip(m.buses, m.prices):
            out[b] = p
    return out


def mode_of_level(level):
    for m in MODES:
        if level in m.levels:
            return m
    raise KeyError("level %d belongs to no mode" % level)


def mode_of_bus(bus):
    for m in MODES:
        if bus in m.buses:
            return m
    raise KeyError("bus %d belongs to no mode" % bus)
