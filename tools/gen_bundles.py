#!/usr/bin/env python3
"""Writes the premade map bundles (content/bundles) and the terrain presets (content/terrains).

Deterministic: no clocks, no unseeded randomness, sorted output. Run it again and the files are
byte for byte the same (`--check` compares instead of writing and exits 1 on any difference).

Shapes (content/structure/blocks.json): Cube 1x1x1, Slab 1x0.25x1, Beam 2x0.5x0.5 (long along x),
Column 0.8 wide x 2 high, Wedge 1x1x1 (floor, back wall at +z, slope rising toward +z).
Materials: Glass, Stone, Metal, Wood.  A cube standing on the ground has its centre at y = 0.5.
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


class Map:
    """A map under construction: a set of blocks keyed by their place (no two blocks in one spot)."""

    def __init__(self, name):
        self.name = name
        self.blocks = {}
        self.barrels = []

    def add(self, shape, mat, x, y, z, ry=0, rx=0, rz=0):
        key = (round(x * 8), round(y * 8), round(z * 8))
        self.blocks[key] = {"block": shape, "material": mat,
                            "position": [num(x), num(y), num(z)], "rotation": [rx, ry, rz]}

    def remove(self, x, y, z):
        self.blocks.pop((round(x * 8), round(y * 8), round(z * 8)), None)

    def cube(self, mat, x, layer, z):
        self.add("Cube", mat, x, 0.5 + layer, z)

    def barrel(self, x, z):
        self.barrels.append([num(x), 0, num(z)])

    def count(self):
        return len(self.blocks)

    def json(self, force_mult, health):
        blocks = [self.blocks[k] for k in sorted(self.blocks, key=lambda k: (k[1], k[0], k[2]))]
        return {"name": self.name, "connectionForce": num(2000 * force_mult), "objectHealth": num(health),
                "blocks": blocks}


def num(v):
    v = round(float(v), 4)
    return int(v) if v == int(v) else v


# ---------------------------------------------------------------- building pieces

def walls(m, x0, z0, w, d, h, mat, layer0=0, window=None, door=None, skip=None):
    """A ring of walls w x d (outer size) from layer0 up h layers. window(x, layer, z) -> material or None."""
    for ly in range(layer0, layer0 + h):
        for x in range(w):
            for z in range(d):
                if 0 < x < w - 1 and 0 < z < d - 1:
                    continue
                if door and door(x, ly - layer0, z):
                    continue
                if skip and skip(x, ly - layer0, z):
                    continue
                mt = mat
                if window:
                    mt = window(x, ly - layer0, z) or mat
                m.cube(mt, x0 + x, ly, z0 + z)


def solid(m, x0, z0, w, d, layer0, h, mat):
    for ly in range(layer0, layer0 + h):
        for x in range(w):
            for z in range(d):
                m.cube(mat, x0 + x, ly, z0 + z)


def slab_floor(m, x0, z0, w, d, top, mat):
    """Slabs covering w x d resting on a surface at height `top`."""
    for x in range(w):
        for z in range(d):
            m.add("Slab", mat, x0 + x, top + 0.125, z0 + z)


def gable_roof(m, x0, z0, w, d, top, mat, ridge_mat=None):
    """A pitched roof of wedges along x: slopes face -z and +z, a ridge of cubes when d is odd."""
    half = d // 2
    for step in range(half):
        y = top + 0.5 + step
        for x in range(w):
            m.add("Wedge", mat, x0 + x, y, z0 + step, ry=0)              # front slope rises toward +z
            m.add("Wedge", mat, x0 + x, y, z0 + d - 1 - step, ry=180)    # back slope rises toward -z
        for x in (0, w - 1):   # gable ends filled between the slopes
            for z in range(step + 1, d - 1 - step):
                m.add("Cube", ridge_mat or mat, x0 + x, y, z0 + z)
    if d % 2 == 1:
        for x in range(w):
            m.add("Wedge", mat, x0 + x, top + 0.5 + half, z0 + half, ry=180)


def crenellate(m, x0, z0, w, d, layer, mat):
    for x in range(w):
        for z in range(d):
            if 0 < x < w - 1 and 0 < z < d - 1:
                continue
            if (x + z) % 2 == 0:
                m.cube(mat, x0 + x, layer, z0 + z)


def tower(m, cx, cz, size, h, mat, window_mat=None, crenel=True, roof=None):
    x0, z0 = cx - size // 2, cz - size // 2

    def win(x, ly, z):
        if window_mat and ly % 3 == 1 and (x == size // 2 or z == size // 2):
            return window_mat
        return None
    walls(m, x0, z0, size, size, h, mat, window=win)
    if crenel:
        crenellate(m, x0, z0, size, size, h, mat)
    if roof == "spire":
        s, ly = size - 2, h
        while s >= 1:
            solid(m, cx - s // 2, cz - s // 2, s, s, ly, 1, mat)
            s -= 2
            ly += 1


def pyramid(m, cx, cz, base, mat, cap_mat=None, step_h=1, hollow=True):
    size, ly = base, 0
    while size >= 1:
        x0, z0 = cx - size // 2, cz - size // 2
        for k in range(step_h):
            for x in range(size):
                for z in range(size):
                    edge = x in (0, size - 1) or z in (0, size - 1)
                    if hollow and not edge and size > 4 and ly > 0:
                        continue
                    m.cube(cap_mat if (cap_mat and size <= 2) else mat, x0 + x, ly, z0 + z)
            ly += 1
        size -= 2


def column_row(m, x0, z, n, gap, mat, beam_mat, wedge_mat=None, levels=1):
    """Columns 2 high every `gap` along x, beams across at the top of each level."""
    for lv in range(levels):
        base = lv * 2.5
        for i in range(n):
            m.add("Column", mat, x0 + gap * i, base + 1.0, z)
        for i in range(n - 1):
            if gap == 2:
                m.add("Beam", beam_mat, x0 + gap * i + 1, base + 2.25, z)
    if wedge_mat:
        for i in range(n - 1):
            m.add("Wedge", wedge_mat, x0 + gap * i + 1, levels * 2.5 + 0.5 - 0.25 + 0.25, z)


# ---------------------------------------------------------------- bundle 0: village

def woodshed():
    m = Map("Woodshed")
    walls(m, -1, -1, 3, 4, 2, "Wood", door=lambda x, ly, z: z == 0 and x == 1)
    slab_floor(m, -1, -1, 3, 4, 2.0, "Wood")
    for z in range(-1, 3):   # a woodpile along the side wall
        m.cube("Wood", 2, 0, z)
        if z < 2:
            m.cube("Wood", 2, 1, z)
    return m


def cottage():
    m = Map("Stone cottage")

    def win(x, ly, z):
        return "Glass" if ly == 1 and (x in (1, 4) and z == 0 or z in (2,) and x in (0, 6)) else None
    walls(m, -3, -2, 7, 5, 3, "Stone", window=win, door=lambda x, ly, z: z == 0 and x == 3 and ly < 2)
    gable_roof(m, -3, -2, 7, 5, 3.0, "Wood", ridge_mat="Wood")
    solid(m, 2, 1, 1, 1, 3, 2, "Stone")  # chimney
    m.barrel(5, -3)
    return m


def watchtower():
    m = Map("Watchtower")
    walls(m, -1, -1, 4, 4, 2, "Stone")
    walls(m, -1, -1, 4, 4, 5, "Wood", layer0=2, window=lambda x, ly, z: "Glass" if ly == 3 and x in (1, 2) and z == 0 else None)
    slab_floor(m, -2, -2, 6, 6, 7.0, "Wood")
    for x, z in ((-2, -2), (3, -2), (-2, 3), (3, 3)):
        m.add("Cube", "Wood", x, 7.75, z)
    gable_roof(m, -1, -1, 4, 4, 7.5, "Wood")
    return m


def barn():
    m = Map("Red barn")
    walls(m, -4, -3, 9, 6, 4, "Wood", door=lambda x, ly, z: z == 0 and 3 <= x <= 5 and ly < 3,
          window=lambda x, ly, z: "Glass" if ly == 2 and x in (0, 8) and z in (2, 3) else None)
    gable_roof(m, -4, -3, 9, 6, 4.0, "Wood")
    for i in range(3):
        m.cube("Wood", 6 + i % 2, 0, -3 + i)
    m.barrel(-6, 0)
    m.barrel(7, 4)
    return m


def footbridge():
    m = Map("Old stone bridge")
    # Abutments, two piers and a deck with a parapet of merlons.
    for px in (-4, 3):
        solid(m, px - 1, -1, 2, 3, 0, 3, "Stone")
    for x0 in (-10, 8):
        solid(m, x0, -1, 3, 3, 0, 3, "Stone")
    for x in range(-10, 11):
        for z in range(-1, 2):
            m.cube("Stone", x, 3, z)
        if x % 2 == 0:
            m.cube("Stone", x, 4, -1)
            m.cube("Stone", x, 4, 1)
    for x, ry in ((-11, 90), (11, 270)):
        for z in range(-1, 2):
            for ly in range(3):
                m.cube("Stone", x, ly, z)
            m.add("Wedge", "Stone", x, 3.5, z, ry=ry)
    m.barrel(-7, 3)
    m.barrel(6, -3)
    return m


def chapel():
    m = Map("Chapel")

    def win(x, ly, z):
        return "Glass" if ly in (1, 2) and z in (2, 4, 6) and x in (0, 4) else None
    walls(m, -2, -4, 5, 9, 4, "Stone", window=win, door=lambda x, ly, z: z == 0 and x == 2 and ly < 2)
    # roof along z: rotate by building wedges facing x
    for step in range(2):
        y = 4.5 + step
        for z in range(9):
            m.add("Wedge", "Wood", -2 + step, y, -4 + z, ry=90)
            m.add("Wedge", "Wood", 2 - step, y, -4 + z, ry=270)
        for z in (0, 8):
            for x in range(-1 + step, 2 - step):
                m.cube("Stone", x, 4 + step, -4 + z)
    for z in range(9):
        m.add("Wedge", "Wood", 0, 6.5, -4 + z, ry=90)
    # bell tower over the door
    walls(m, -1, -7, 3, 3, 7, "Stone", window=lambda x, ly, z: "Glass" if ly == 5 and x == 1 else None,
          door=lambda x, ly, z: z == 0 and x == 1 and ly < 2)
    solid(m, -1, -7, 3, 3, 7, 1, "Stone")
    solid(m, 0, -6, 1, 1, 8, 2, "Stone")
    m.add("Slab", "Metal", 0, 10.125, -6)
    m.barrel(4, -8)
    return m


def hamlet():
    m = Map("Hamlet")
    walls(m, -9, -2, 5, 4, 3, "Wood", door=lambda x, ly, z: z == 0 and x == 2 and ly < 2,
          window=lambda x, ly, z: "Glass" if ly == 1 and x in (0, 4) and z == 1 else None)
    gable_roof(m, -9, -2, 5, 4, 3.0, "Wood")
    walls(m, 4, -2, 5, 5, 3, "Stone", door=lambda x, ly, z: z == 0 and x == 2 and ly < 2,
          window=lambda x, ly, z: "Glass" if ly == 1 and x in (0, 4) and z == 2 else None)
    gable_roof(m, 4, -2, 5, 5, 3.0, "Wood")
    for x in range(-3, 4):   # a low stone wall between them with a gate
        if x == 0:
            continue
        m.cube("Stone", x, 0, 3)
        if x % 2:
            m.cube("Stone", x, 1, 3)
    walls(m, -1, -6, 3, 3, 1, "Stone")  # the well
    m.add("Column", "Wood", -1, 2.0, -6)
    m.add("Column", "Wood", 1, 2.0, -6)
    m.add("Beam", "Wood", 0, 3.25, -6)
    m.barrel(0, 6)
    return m


def village_square():
    m = Map("Village square")
    houses = [(-12, -9, 5, 4, "Wood"), (-5, -10, 6, 5, "Stone"), (3, -10, 5, 5, "Wood"), (10, -9, 5, 4, "Stone"),
              (-12, 5, 5, 5, "Stone"), (9, 5, 6, 4, "Wood")]
    for i, (x0, z0, w, d, mat) in enumerate(houses):
        h = 3 if mat == "Wood" else 4
        walls(m, x0, z0, w, d, h, mat, door=lambda x, ly, z, w=w: z == 0 and x == w // 2 and ly < 2,
              window=lambda x, ly, z, w=w, d=d: "Glass" if ly == 1 and x in (0, w - 1) and z == d // 2 else None)
        gable_roof(m, x0, z0, w, d, float(h), "Wood")
    # The town hall with its clock tower in the middle.
    walls(m, -3, 0, 7, 6, 4, "Stone", door=lambda x, ly, z: z == 0 and x == 3 and ly < 2,
          window=lambda x, ly, z: "Glass" if ly in (1, 2) and ((z == 0 and x in (1, 5)) or (x in (0, 6) and z in (2, 3))) else None)
    slab_floor(m, -3, 0, 7, 6, 4.0, "Stone")
    for x in range(-1, 2):
        for z in range(2, 5):
            m.remove(x, 4.125, z)
    tower(m, 0, 3, 3, 8, "Stone", window_mat="Glass", crenel=True)
    m.barrel(-2, -3)
    m.barrel(2, -3)
    m.barrel(-8, 1)
    return m


def village_preview():
    m = Map("Village preview")
    walls(m, -2, -1, 5, 4, 3, "Wood", door=lambda x, ly, z: z == 0 and x == 2 and ly < 2,
          window=lambda x, ly, z: "Glass" if ly == 1 and x in (0, 4) and z in (1, 2) else None)
    gable_roof(m, -2, -1, 5, 4, 3.0, "Wood")
    return m


# ---------------------------------------------------------------- bundles

BUNDLES = [
    {
        "folder": "00_village",
        "goodsName": "Village",
        "bundleName": "Village", "bundleNameRU": "Деревня", "bundleNameCN": "村庄",
        "isDefault": True, "unlockKeys": [],
        "preview": village_preview,
        "maps": [woodshed, cottage, watchtower, barn, footbridge, chapel, hamlet, village_square],
    },
]

TERRAINS = [
    {"Name": "Meadow", "NameRU": "Луг", "NameCN": "草原",
     "ground": {"texture": "ground", "color": [0.62, 0.86, 0.45, 1]},
     "background": [
         {"kind": "hills", "color": [0.36, 0.58, 0.27], "count": 18, "radius": 170, "spread": 50,
          "height": [14, 34], "width": [40, 90], "seed": 11},
         {"kind": "trees", "color": [0.2, 0.42, 0.18], "count": 60, "radius": 95, "spread": 40,
          "height": [5, 9], "width": [2.5, 4.5], "seed": 12}],
     "sky": {"top": [0.3, 0.55, 0.92], "horizon": [0.78, 0.88, 0.97], "groundAmbient": [0.5, 0.58, 0.42],
             "sunDirection": [-0.45, -0.78, 0.42], "sunColor": [1.0, 0.95, 0.86], "sunIntensity": 1.2,
             "ambientIntensity": 0.55, "fogDensity": 0.006, "fogStart": 25}},
    {"Name": "Desert", "NameRU": "Пустыня", "NameCN": "沙漠",
     "ground": {"texture": "ground", "color": [1.0, 0.86, 0.6, 1]},
     "background": [
         {"kind": "mesas", "color": [0.78, 0.45, 0.26], "count": 14, "radius": 190, "spread": 60,
          "height": [18, 46], "width": [25, 60], "seed": 21},
         {"kind": "hills", "color": [0.93, 0.78, 0.52], "count": 22, "radius": 120, "spread": 40,
          "height": [4, 10], "width": [30, 60], "seed": 22}],
     "sky": {"top": [0.36, 0.6, 0.9], "horizon": [0.98, 0.9, 0.74], "groundAmbient": [0.72, 0.6, 0.44],
             "sunDirection": [-0.3, -0.86, 0.4], "sunColor": [1.0, 0.93, 0.8], "sunIntensity": 1.35,
             "ambientIntensity": 0.6, "fogDensity": 0.004, "fogStart": 40}},
    {"Name": "Snowy mountains", "NameRU": "Снежные горы", "NameCN": "雪山",
     "ground": {"texture": "ground", "color": [0.95, 0.97, 1.0, 1]},
     "background": [
         {"kind": "mountains", "color": [0.62, 0.66, 0.74], "count": 16, "radius": 220, "spread": 60,
          "height": [60, 120], "width": [60, 110], "seed": 31},
         {"kind": "trees", "color": [0.16, 0.3, 0.24], "count": 50, "radius": 100, "spread": 45,
          "height": [6, 11], "width": [2.5, 4], "seed": 32}],
     "sky": {"top": [0.45, 0.6, 0.82], "horizon": [0.86, 0.9, 0.96], "groundAmbient": [0.7, 0.74, 0.8],
             "sunDirection": [-0.5, -0.62, 0.6], "sunColor": [0.95, 0.96, 1.0], "sunIntensity": 1.05,
             "ambientIntensity": 0.7, "fogDensity": 0.008, "fogStart": 30}},
    {"Name": "Evening city", "NameRU": "Вечерний город", "NameCN": "黄昏城市",
     "ground": {"texture": "stone", "color": [0.55, 0.56, 0.6, 1]},
     "background": [
         {"kind": "skyline", "color": [0.28, 0.3, 0.38], "count": 70, "radius": 170, "spread": 60,
          "height": [20, 80], "width": [12, 28], "seed": 41}],
     "sky": {"top": [0.2, 0.22, 0.45], "horizon": [0.98, 0.62, 0.42], "groundAmbient": [0.5, 0.42, 0.42],
             "sunDirection": [-0.8, -0.35, 0.5], "sunColor": [1.0, 0.7, 0.45], "sunIntensity": 1.0,
             "ambientIntensity": 0.5, "fogDensity": 0.007, "fogStart": 30}},
]

# Star thresholds and firepower per map: filled from measured runs (docs/maps.md).
TUNING = {}


def default_tuning(m):
    n = m.count()
    return {"stars": [25, 50, 75, 90], "firepower": 120 + 60 * (n // 60)}


def write(path, obj, check, diffs):
    text = json.dumps(obj, ensure_ascii=False, separators=(",", ":") if "blocks" in obj else (",", ": "),
                      indent=None if "blocks" in obj else 2) + "\n"
    if check:
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    diffs.append(path)
        except OSError:
            diffs.append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    check = "--check" in sys.argv
    diffs = []
    index = []
    for b in BUNDLES:
        folder = b["folder"]
        index.append(folder)
        entries = []
        for i, make in enumerate(b["maps"]):
            m = make()
            t = TUNING.get(m.name) or default_tuning(m)
            fname = "%02d_%s.json" % (i + 1, m.name.lower().replace(" ", "_"))
            write(os.path.join(ROOT, "bundles", folder, fname), m.json(1, 1), check, diffs)
            s = t["stars"]
            entry = {"file": fname,
                     "instance": {"author": "Developer", "connectionForceMult": 1, "objectHealth": 1,
                                  "maxEarnings": 25 + 5 * (m.count() // 50)},
                     "campaign": {"star1Precentage": s[0], "star2Precentage": s[1], "star3Precentage": s[2],
                                  "star4Precentage": s[3], "maxFirePower": t["firepower"]}}
            if m.barrels:
                entry["barrels"] = m.barrels
            entries.append(entry)
            if not check:
                print("%-12s %-22s %4d blocks" % (folder, m.name, m.count()))
        pv = b["preview"]()
        write(os.path.join(ROOT, "bundles", folder, "preview.json"), pv.json(1, 1), check, diffs)
        bundle = {k: b[k] for k in ("goodsName", "bundleName", "bundleNameRU", "bundleNameCN", "isDefault", "unlockKeys")}
        bundle["previewObject"] = "preview.json"
        bundle["maps"] = entries
        write(os.path.join(ROOT, "bundles", folder, "bundle.json"), bundle, check, diffs)
    write(os.path.join(ROOT, "bundles", "index.json"), {"bundles": index}, check, diffs)
    write(os.path.join(ROOT, "terrains", "terrains.json"), {"presets": TERRAINS}, check, diffs)
    if check:
        if diffs:
            print("out of date (run tools/gen_bundles.py):\n  " + "\n  ".join(diffs))
            return 1
        print("bundles up to date")
    return 0


if __name__ == "__main__":
    sys.exit(main())
