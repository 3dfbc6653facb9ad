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
    """A stepped pyramid; hollow ones keep a shell two blocks thick, so each course rests on the one below."""
    size, ly = base, 0
    while size >= 1:
        x0, z0 = cx - size // 2, cz - size // 2
        for k in range(step_h):
            for x in range(size):
                for z in range(size):
                    shell = min(x, z, size - 1 - x, size - 1 - z) < 2
                    if hollow and not shell and ly > 0:
                        continue
                    m.cube(cap_mat if (cap_mat and size <= 2) else mat, x0 + x, ly, z0 + z)
            ly += 1
        size -= 2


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


# ---------------------------------------------------------------- shared shapes on the grid

def ring_cells(cx, cz, rx, rz, thick=1.0):
    """Grid cells (x, z) whose centres lie on an ellipse ring of radii rx, rz, `thick` wide."""
    cells = []
    for x in range(int(cx - rx - 2), int(cx + rx + 3)):
        for z in range(int(cz - rz - 2), int(cz + rz + 3)):
            dx, dz = (x - cx) / rx, (z - cz) / rz
            d = (dx * dx + dz * dz) ** 0.5
            r = min(rx, rz)
            if abs(d - 1) * r <= thick * 0.5 + 0.01:
                cells.append((x, z))
    return cells


def disc_cells(cx, cz, r):
    return [(x, z) for x in range(int(cx - r - 1), int(cx + r + 2)) for z in range(int(cz - r - 1), int(cz + r + 2))
            if (x - cx) ** 2 + (z - cz) ** 2 <= r * r + 0.01]


def with_ring_supports(cells):
    """Fills diagonal-only joins so every ring cell touches the next one by a face."""
    s = set(cells)
    for (x, z) in list(s):
        for dx, dz in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
            if (x + dx, z + dz) in s and (x + dx, z) not in s and (x, z + dz) not in s:
                s.add((x + dx, z))
    return sorted(s)


def round_tower(m, cx, cz, r, h, mat, window_mat=None, layer0=0, crenel=True, cap=None):
    cells = with_ring_supports(ring_cells(cx, cz, r, r))
    for ly in range(layer0, layer0 + h):
        for i, (x, z) in enumerate(cells):
            mt = mat
            if window_mat and (ly - layer0) % 3 == 1 and (x == cx or z == cz):
                mt = window_mat
            m.cube(mt, x, ly, z)
    top = layer0 + h
    if crenel:
        for i, (x, z) in enumerate(cells):
            if (x + z) % 2 == 0:
                m.cube(mat, x, top, z)
    if cap:
        for (x, z) in disc_cells(cx, cz, r):
            m.add("Slab", cap, x, top + 0.125, z)


# ---------------------------------------------------------------- bundle 1: fortress

def gatehouse():
    m = Map("Gatehouse")
    for cx in (-4, 4):
        tower(m, cx, 0, 3, 7, "Stone", window_mat="Glass")
    for ly in range(5):
        for x in range(-2, 3):
            for z in (-1, 0, 1):
                if abs(x) <= 1 and ly < 3:
                    continue  # the gate arch
                m.cube("Stone", x, ly, z)
    crenellate(m, -2, -1, 5, 3, 5, "Stone")
    for x in (-1, 0, 1):   # the portcullis: a wooden grate in the arch
        m.cube("Wood", x, 2, 0)
    m.cube("Wood", -1, 1, 0)
    m.cube("Wood", 1, 1, 0)
    m.barrel(-7, -3)
    return m


def curtain_wall():
    m = Map("Curtain wall")
    for x in range(-10, 11):
        for ly in range(5):
            for z in (0, 1):
                m.cube("Stone", x, ly, z)
        if x % 2 == 0:
            m.cube("Stone", x, 5, 0)
    for cx in (-11, 11):
        tower(m, cx, 0, 3, 7, "Stone", window_mat="Glass")
        m.remove(cx, 0.5, 0)
        m.remove(cx, 0.5, 1)
    tower(m, 0, -1, 3, 7, "Stone", window_mat="Glass")
    m.barrel(-5, -3)
    m.barrel(5, -3)
    return m


def keep():
    m = Map("Stone keep")
    x0, z0, w = -3, -3, 7

    def win(x, ly, z):
        return "Glass" if ly in (2, 3, 6, 7) and (x == 3 or z == 3) else None
    walls(m, x0, z0, w, w, 10, "Stone", window=win, door=lambda x, ly, z: z == 0 and x == 3 and ly < 2)
    crenellate(m, x0, z0, w, w, 10, "Stone")
    for cx, cz in ((-3, -3), (3, -3), (-3, 3), (3, 3)):
        for ly in range(10, 12):
            m.cube("Stone", cx, ly, cz)
    solid(m, -1, -1, 3, 3, 0, 10, "Wood")  # the timber core carries the floors
    m.barrel(-6, -5)
    return m


def stepped_pyramid():
    m = Map("Stepped pyramid")
    pyramid(m, 0, 0, 13, "Stone", cap_mat="Metal")
    for ly in range(6):   # a stair up the front
        m.add("Wedge", "Stone", 0, 0.5 + ly, -7 + ly, ry=0)
    return m


def twin_towers():
    m = Map("Twin towers")
    for cx in (-5, 5):
        round_tower(m, cx, 0, 2, 10, "Stone", window_mat="Glass", cap="Wood")
    for x in range(-3, 4):   # a covered bridge between them at layer 6
        for z in (-1, 0, 1):
            m.cube("Wood", x, 6, z)
        m.cube("Wood", x, 7, -1)
        m.cube("Wood", x, 7, 1)
    m.barrel(0, -4)
    return m


def courtyard_castle():
    m = Map("Courtyard castle")
    n = 15
    x0 = z0 = -7
    walls(m, x0, z0, n, n, 4, "Stone", door=lambda x, ly, z: z == 0 and 6 <= x <= 8 and ly < 3)
    for ly in range(4):   # the front wall is two thick, the gate through both
        for x in range(x0 + 1, x0 + n - 1):
            if -1 <= x <= 1 and ly < 3:
                continue
            m.cube("Stone", x, ly, z0 + 1)
    crenellate(m, x0, z0, n, n, 4, "Stone")
    for cx, cz in ((x0, z0), (x0 + n - 1, z0), (x0, z0 + n - 1), (x0 + n - 1, z0 + n - 1)):
        round_tower(m, cx, cz, 2, 7, "Stone", window_mat="Glass", cap=None)
    walls(m, -2, 1, 5, 4, 3, "Wood", door=lambda x, ly, z: z == 0 and x == 2 and ly < 2)   # the stable
    gable_roof(m, -2, 1, 5, 4, 3.0, "Wood")
    m.barrel(-3, -3)
    m.barrel(3, -3)
    return m


def great_pyramid():
    m = Map("Great pyramid")
    size, ly = 19, 0
    while size >= 1:
        x0 = -(size // 2)
        for x in range(size):
            for z in range(size):
                edge = x in (0, size - 1) or z in (0, size - 1)
                inner = x in (1, size - 2) or z in (1, size - 2)
                if ly > 0 and size > 5 and not (edge or inner):
                    continue
                m.cube("Stone", x0 + x, ly, x0 + z)
        ly += 1
        size -= 2
    m.cube("Metal", 0, ly, 0)
    return m


def citadel():
    m = Map("Citadel")
    n = 17
    x0 = z0 = -8
    walls(m, x0, z0, n, n, 5, "Stone", door=lambda x, ly, z: z == 0 and 7 <= x <= 9 and ly < 3)
    crenellate(m, x0, z0, n, n, 5, "Stone")
    for cx, cz in ((x0, z0), (x0 + n - 1, z0), (x0, z0 + n - 1), (x0 + n - 1, z0 + n - 1)):
        tower(m, cx, cz, 3, 8, "Stone", window_mat="Glass")
    # The keep in the middle, its own tower on top.
    walls(m, -3, -2, 7, 7, 8, "Stone", window=lambda x, ly, z: "Glass" if ly in (2, 5) and (x == 3 or z == 3) else None,
          door=lambda x, ly, z: z == 0 and x == 3 and ly < 2)
    crenellate(m, -3, -2, 7, 7, 8, "Stone")
    solid(m, -1, 0, 3, 3, 0, 8, "Stone")
    tower(m, 0, 1, 3, 4, "Stone", window_mat="Glass", crenel=True)
    for ly in range(8, 12):
        m.remove(0, 0.5 + ly, 1)
    m.barrel(-4, -5)
    m.barrel(4, -5)
    return m


def fortress_preview():
    m = Map("Fortress preview")
    round_tower(m, 0, 0, 2, 6, "Stone", window_mat="Glass", cap=None)
    return m


# ---------------------------------------------------------------- bundle 2: metropolis

def glass_box(m, x0, z0, w, d, h, frame="Metal", pane="Glass", floor_every=3, layer0=0, core=None, roof="Stone"):
    """A framed building: metal corners and every third pillar, glass between, stone floor bands."""
    for ly in range(layer0, layer0 + h):
        band = (ly - layer0) % floor_every == floor_every - 1
        for x in range(w):
            for z in range(d):
                if 0 < x < w - 1 and 0 < z < d - 1:
                    continue
                corner = x in (0, w - 1) and z in (0, d - 1)
                pillar = (x % 3 == 0 and z in (0, d - 1)) or (z % 3 == 0 and x in (0, w - 1))
                mat = frame if corner or pillar else ("Stone" if band else pane)
                m.cube(mat, x0 + x, ly, z0 + z)
    if core:
        cx0, cz0, cw, cd = core
        solid(m, x0 + cx0, z0 + cz0, cw, cd, layer0, h, frame)
    if roof:
        slab_floor(m, x0, z0, w, d, layer0 + h, roof)


def kiosk():
    m = Map("Glass pavilion")
    # A metal frame with glass walls three high, an open front and a flat roof.
    for x in range(6):
        for z in range(4):
            if 0 < x < 5 and 0 < z < 3:
                continue
            corner = x in (0, 5) and z in (0, 3)
            for ly in range(3):
                if z == 0 and x in (2, 3) and ly < 2:
                    continue
                m.cube("Metal" if corner or ly == 2 else "Glass", -3 + x, ly, -2 + z)
    slab_floor(m, -3, -2, 6, 4, 3.0, "Metal")
    return m


def office_block():
    m = Map("Office block")
    glass_box(m, -4, -3, 9, 7, 9, core=(3, 2, 3, 3))
    m.barrel(-7, -5)
    return m


def glass_tower():
    m = Map("Glass tower")
    glass_box(m, -2, -2, 6, 6, 18, floor_every=4, core=(2, 2, 2, 2))
    return m


def apartments():
    m = Map("Apartment block")

    def win(x, ly, z):
        if ly % 2 == 1 and ((z in (0, 4) and x % 2 == 1) or (x in (0, 11) and z == 2)):
            return "Glass"
        return None
    walls(m, -6, -2, 12, 5, 10, "Stone", window=win, door=lambda x, ly, z: z == 0 and x in (5, 6) and ly < 2)
    solid(m, -1, -1, 2, 3, 0, 10, "Stone")  # the stairwell
    slab_floor(m, -6, -2, 12, 5, 10.0, "Metal")
    m.barrel(-8, -4)
    m.barrel(7, -4)
    return m


def truss_bridge():
    m = Map("Steel bridge")
    for px in (-8, 0, 8):
        solid(m, px - 1, -1, 2, 3, 0, 4, "Stone")
    for x in range(-12, 13):
        for z in (-1, 0, 1):
            m.cube("Metal", x, 4, z)
    for x0 in (-12, 10):
        solid(m, x0, -1, 3, 3, 0, 4, "Stone")
    # Trusses: uprights every 2 and rails at the top.
    for x in range(-12, 13):
        for z in (-1, 1):
            if x % 2 == 0:
                m.cube("Metal", x, 5, z)
                m.cube("Metal", x, 6, z)
            m.cube("Metal", x, 7, z)
    m.barrel(-4, 4)
    m.barrel(4, -4)
    return m


def twin_skyscrapers():
    m = Map("Twin skyscrapers")
    for x0 in (-8, 3):
        glass_box(m, x0, -2, 5, 5, 20, floor_every=4, core=(2, 2, 1, 1))
    for x in range(-3, 3):   # the sky bridge
        for z in (-1, 0, 1):
            m.cube("Metal", x, 11, z)
        for z in (-1, 1):
            m.cube("Glass", x, 12, z)
        for z in (-1, 0, 1):
            m.cube("Metal", x, 13, z)
    return m


def skyscraper():
    m = Map("Skyscraper")
    # Three nested tubes, each standing on the ground: the outer ones end lower, so the tower steps
    # back twice and every storey stands on the tube below.
    for half, top in ((4, 7), (3, 14), (2, 22)):
        w = 2 * half + 1
        glass_box(m, -half, -half, w, w, top, floor_every=4, roof=None)
        for x in range(-half, half + 1):   # the terrace round the next tube, the roof on the last
            for z in range(-half, half + 1):
                if max(abs(x), abs(z)) == half or half == 2:
                    m.add("Slab", "Stone" if half > 2 else "Metal", x, top + 0.125, z)
    m.add("Column", "Metal", 0, 23.25, 0)   # the mast
    m.add("Column", "Metal", 0, 25.25, 0)
    return m


def downtown():
    m = Map("Downtown")
    glass_box(m, -13, -4, 6, 6, 12, floor_every=4, core=(2, 2, 2, 2))
    glass_box(m, -5, -5, 5, 7, 9, floor_every=3, core=(1, 2, 2, 2))
    glass_box(m, 2, -4, 6, 5, 15, floor_every=3, core=(2, 1, 2, 2))
    walls(m, 10, -3, 5, 4, 6, "Stone", window=lambda x, ly, z: "Glass" if ly % 2 == 1 and x in (1, 3) and z in (0, 3) else None)
    slab_floor(m, 10, -3, 5, 4, 6.0, "Stone")
    m.barrel(-1, -9)
    m.barrel(8, -9)
    return m


def metropolis_preview():
    m = Map("Metropolis preview")
    glass_box(m, -1, -1, 3, 3, 8, floor_every=4, roof="Metal")
    return m


# ---------------------------------------------------------------- bundle 3: wonders

def stonehenge():
    m = Map("Stone circle")
    import math
    for i in range(10):
        a = 2 * math.pi * i / 10
        cx, cz = round(6 * math.cos(a)), round(6 * math.sin(a))
        # Two uprights side by side across the ring's tangent, a lintel cube on each.
        tx, tz = (0, 1) if abs(math.cos(a)) > abs(math.sin(a)) else (1, 0)
        for k in (0, 1):
            for ly in range(3):
                m.cube("Stone", cx + tx * k, ly, cz + tz * k)
        m.add("Beam", "Stone", cx + 0.5 * tx, 3.25, cz + 0.5 * tz, ry=0 if tx else 90)
    for (x, z) in ((0, -1), (0, 0), (1, 0)):
        m.cube("Stone", x, 0, z)   # the altar stone
    return m


def lighthouse():
    m = Map("Lighthouse")
    round_tower(m, 0, 0, 2.5, 14, "Stone", window_mat="Glass", crenel=False)
    for (x, z) in disc_cells(0, 0, 2.6):   # the gallery floor
        m.cube("Stone", x, 14, z)
    round_tower(m, 0, 0, 1.5, 3, "Glass", layer0=15, crenel=False, cap="Metal")
    for (x, z) in disc_cells(0, 0, 3.6):   # the rocky base
        if (x * x + z * z) > 2.6 * 2.6:
            m.cube("Stone", x, 0, z)
    return m


def aqueduct():
    m = Map("Aqueduct")
    for ly in range(8):
        for x in range(-13, 14):
            col = (x + 13) % 4
            arch = col != 0 and ly % 4 < 3
            if arch:
                continue
            for z in (0, 1, 2):
                m.cube("Stone", x, ly, z)
    for x in range(-13, 14):   # the water channel's walls
        m.cube("Stone", x, 8, 0)
        m.cube("Stone", x, 8, 2)
    return m


def pagoda():
    m = Map("Pagoda")
    # Each tier's walls stand on the ground inside the tier below, so no floor hangs in the air.
    sizes, heights = (9, 7, 5, 3), (3, 2, 2, 2)
    top, tops = 0, []
    for h in heights:
        top += h
        tops.append(top)
        top += 1
    for k, size in enumerate(sizes):
        x0 = -(size // 2)
        start = 0 if k == 0 else tops[k - 1] + 1
        walls(m, x0, x0, size, size, tops[k], "Wood",
              window=lambda x, l, z, s=size, st=start: "Glass" if l == st + 1 and (x == s // 2 or z == s // 2) else None)
        ly = tops[k]
        for x in range(size):   # the eaves round the tier's top, sloping out
            for z in range(size):
                if not (x in (0, size - 1) or z in (0, size - 1)):
                    continue
                ry = 0 if z == 0 else 180 if z == size - 1 else 90 if x == 0 else 270
                m.add("Wedge", "Wood", x0 + x, ly + 0.5, x0 + z, ry=ry)
    solid(m, -1, -1, 3, 3, tops[-1] + 1, 1, "Wood")
    m.add("Column", "Metal", 0, tops[-1] + 3.0, 0)
    return m


def temple():
    m = Map("Temple")
    solid(m, -6, -4, 13, 9, 0, 1, "Stone")   # the platform
    for x in range(-6, 7, 2):
        for z in (-4, 4):
            m.add("Column", "Stone", x, 2.0, z)
    for z in (-2, 0, 2):
        for x in (-6, 6):
            m.add("Column", "Stone", x, 2.0, z)
    walls(m, -4, -3, 9, 7, 2, "Stone", layer0=1, door=lambda x, l, z: z == 0 and x == 4)   # the inner hall
    for x in range(-6, 7):   # the entablature on the columns, the hall's top course inside it
        for z in range(-4, 5):
            if x in (-6, 6) or z in (-4, 4) or x in (-4, 4) or z in (-3, 3):
                if -4 <= x <= 4 and -3 <= z <= 3 and not (x in (-4, 4) or z in (-3, 3)):
                    continue
                m.cube("Stone", x, 3, z)
    slab_floor(m, -6, -4, 13, 9, 4.0, "Wood")
    for step in range(4):   # a timber gable roof
        for x in range(-6, 7):
            m.add("Wedge", "Wood", x, 4.75 + step, -4 + step, ry=0)
            m.add("Wedge", "Wood", x, 4.75 + step, 4 - step, ry=180)
        for x in (-6, 6):
            for z in range(-3 + step, 4 - step):
                m.add("Cube", "Stone", x, 4.75 + step, z)
    m.barrel(-8, -6)
    return m


def colosseum():
    m = Map("Colosseum")
    import math
    cells = with_ring_supports(ring_cells(0, 0, 10.5, 7.5, thick=2.0))
    sectors = 40

    def sector(c):
        return int((math.atan2(c[1] / 7.5, c[0] / 10.5) + math.pi) / (2 * math.pi) * sectors) % sectors
    for ly in range(8):
        storey = ly // 3
        for (x, z) in cells:
            if sector((x, z)) % 2 == 1 and ly % 3 < 2 and storey < 2:
                continue   # arches right through the wall: every other sector open in the lower storeys
            m.cube("Stone", x, ly, z)
    for (x, z) in cells:
        if sector((x, z)) % 2 == 0:
            m.cube("Stone", x, 8, z)
    m.barrel(0, 0)
    m.barrel(4, 2)
    return m


def ziggurat():
    m = Map("Ziggurat")
    size, ly = 15, 0
    while size >= 3:   # solid terraces, two courses each, a stair up the front of each
        x0 = -(size // 2)
        solid(m, x0, x0, size, size, ly, 2, "Stone")
        for x in (-1, 0, 1):
            m.add("Wedge", "Stone", x, ly + 0.5, x0 - 2, ry=0)
            m.cube("Stone", x, ly, x0 - 1)
            m.add("Wedge", "Stone", x, ly + 1.5, x0 - 1, ry=0)
        ly += 2
        size -= 4
    walls(m, -1, -1, 3, 3, 2, "Wood", layer0=ly, door=lambda x, l, z: z == 0 and x == 1)   # the shrine
    slab_floor(m, -1, -1, 3, 3, ly + 2.0, "Metal")
    return m


def great_wall():
    m = Map("Great wall")
    for x in range(-22, 23):
        base = 0 if abs(x) > 8 else 1   # the wall climbs a rise in the middle
        for ly in range(3 + base):
            for z in (0, 1, 2):
                m.cube("Stone", x, ly, z)
        for z in (0, 2):
            if x % 2 == 0:
                m.cube("Stone", x, 3 + base, z)
    for cx in (-20, -7, 7, 20):   # watchtowers with a guard hut on a solid top
        tower(m, cx, 1, 3, 7, "Stone", window_mat="Glass", crenel=False)
        solid(m, cx - 1, 0, 3, 3, 7, 1, "Stone")
        walls(m, cx - 1, 0, 3, 3, 2, "Wood", layer0=8, door=lambda x, l, z: z == 0 and x == 1)
        gable_roof(m, cx - 1, 0, 3, 3, 10.0, "Wood")
    m.barrel(-12, -3)
    m.barrel(12, -3)
    return m


def wonders_preview():
    m = Map("Wonders preview")
    pyramid(m, 0, 0, 7, "Stone", cap_mat="Metal")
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
    {
        "folder": "01_fortress",
        "goodsName": "Fortress",
        "bundleName": "Fortress", "bundleNameRU": "Крепость", "bundleNameCN": "要塞",
        "isDefault": False, "unlockKeys": [],
        "preview": fortress_preview,
        "maps": [gatehouse, curtain_wall, keep, stepped_pyramid, twin_towers, courtyard_castle, great_pyramid, citadel],
    },
    {
        "folder": "02_metropolis",
        "goodsName": "Metropolis",
        "bundleName": "Metropolis", "bundleNameRU": "Мегаполис", "bundleNameCN": "大都市",
        "isDefault": False, "unlockKeys": [],
        "preview": metropolis_preview,
        "maps": [kiosk, office_block, glass_tower, apartments, truss_bridge, twin_skyscrapers, skyscraper, downtown],
    },
    {
        "folder": "03_wonders",
        "goodsName": "Wonders",
        "bundleName": "Wonders of the World", "bundleNameRU": "Чудеса света", "bundleNameCN": "世界奇观",
        "isDefault": False, "unlockKeys": [],
        "preview": wonders_preview,
        "maps": [stonehenge, lighthouse, aqueduct, pagoda, temple, colosseum, ziggurat, great_wall],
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
         {"kind": "mountains", "color": [0.5, 0.54, 0.64], "count": 16, "radius": 230, "spread": 50,
          "height": [60, 120], "width": [60, 110], "seed": 31},
         {"kind": "trees", "color": [0.16, 0.3, 0.24], "count": 50, "radius": 100, "spread": 45,
          "height": [6, 11], "width": [2.5, 4], "seed": 32}],
     "sky": {"top": [0.45, 0.6, 0.82], "horizon": [0.86, 0.9, 0.96], "groundAmbient": [0.7, 0.74, 0.8],
             "sunDirection": [-0.5, -0.62, 0.6], "sunColor": [0.95, 0.96, 1.0], "sunIntensity": 1.05,
             "ambientIntensity": 0.7, "fogDensity": 0.004, "fogStart": 40}},
    {"Name": "Evening city", "NameRU": "Вечерний город", "NameCN": "黄昏城市",
     "ground": {"texture": "ground", "color": [0.72, 0.72, 0.78, 1]},
     "background": [
         {"kind": "skyline", "color": [0.28, 0.3, 0.38], "count": 70, "radius": 170, "spread": 60,
          "height": [20, 80], "width": [12, 28], "seed": 41}],
     "sky": {"top": [0.2, 0.22, 0.45], "horizon": [0.98, 0.62, 0.42], "groundAmbient": [0.5, 0.42, 0.42],
             "sunDirection": [-0.8, -0.35, 0.5], "sunColor": [1.0, 0.7, 0.45], "sunIntensity": 1.0,
             "ambientIntensity": 0.55, "fogDensity": 0.0035, "fogStart": 40}},
]

# Measured by the stars test in tuning mode (QORM_MAP_TUNING=1, see docs/maps.md): bombs laid to
# cover every block once, and the share destroyed by that single round. Re-measure after changing
# a map.
MEASURED = {
    "Woodshed": (1, 100.0), "Stone cottage": (4, 94.1), "Watchtower": (3, 99.3), "Red barn": (6, 92.7),
    "Old stone bridge": (4, 100.0), "Chapel": (6, 89.2), "Hamlet": (7, 98.2), "Village square": (24, 99.1),
    "Gatehouse": (5, 95.0), "Curtain wall": (10, 99.4), "Stone keep": (12, 97.7), "Stepped pyramid": (9, 98.9),
    "Twin towers": (9, 99.7), "Courtyard castle": (26, 99.9), "Great pyramid": (24, 100.0), "Citadel": (34, 100.0),
    "Glass pavilion": (2, 100.0), "Office block": (14, 100.0), "Glass tower": (13, 99.4),
    "Apartment block": (9, 99.0), "Steel bridge": (10, 98.1), "Twin skyscrapers": (27, 99.9),
    "Skyscraper": (18, 99.9), "Downtown": (27, 100.0),
    "Stone circle": (7, 100.0), "Lighthouse": (9, 99.2), "Aqueduct": (15, 95.0), "Pagoda": (9, 83.3),
    "Temple": (15, 100.0), "Colosseum": (26, 100.0), "Ziggurat": (17, 100.0), "Great wall": (17, 99.9),
}
BOMB_FIREPOWER, ROCKET_FIREPOWER = 60, 30   # content/weapons/armoury.json


def tuning(m):
    """Thresholds and allowance: a quarter more bombs than one covering round plus a rocket; the fourth
    star a few points under what that round alone destroyed (80-95 %)."""
    bombs, share = MEASURED[m.name]
    star4 = max(80, min(95, int(share) - 3))
    return {"stars": [25, 50, 75, star4], "firepower": BOMB_FIREPOWER * -(-bombs * 5 // 4) + ROCKET_FIREPOWER}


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
            t = tuning(m)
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
