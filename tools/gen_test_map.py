#!/usr/bin/env python3
"""Writes content/maps/test.json: the start map of towers, a wall, a small house and a colonnade."""
import json, os

blocks = []
def add(shape, mat, x, y, z, ry=0, rx=0, rz=0):
    blocks.append({"block": shape, "material": mat, "position": [x, y, z], "rotation": [rx, ry, rz]})

# Stone tower with glass windows, 3 x 3, 8 high.
for y in range(8):
    for x in range(3):
        for z in range(3):
            window = y in (2, 3, 5, 6) and x == 1 and z in (0, 2)
            add("Cube", "Glass" if window else "Stone", -9 + x, 0.5 + y, 4 + z)
# Metal and wood tower, 2 x 2, 10 high, alternating bands.
for y in range(10):
    for x in range(2):
        for z in range(2):
            add("Cube", "Metal" if (y // 2) % 2 == 0 else "Wood", 7 + x, 0.5 + y, 5 + z)
# A stone wall, 12 long and 4 high.
for y in range(4):
    for x in range(12):
        add("Cube", "Stone", -6 + x, 0.5 + y, 14)
# A small wooden house: 5 x 4, walls 3 high with a door, slab roof.
for y in range(3):
    for x in range(5):
        for z in range(4):
            if 0 < x < 4 and 0 < z < 3:
                continue
            if z == 0 and x == 2 and y < 2:
                continue  # door
            mat = "Glass" if (y == 1 and ((x == 0 and z in (1, 2)) or (x == 4 and z in (1, 2)))) else "Wood"
            add("Cube", mat, -2 + x, 0.5 + y, -6 + z)
for x in range(5):
    for z in range(4):
        add("Slab", "Wood", -2 + x, 3.125, -6 + z)
# A colonnade: columns carrying beams, wedges on top.
for i in range(4):
    add("Column", "Stone", 12 + 2 * i, 1.0, -4)
    add("Column", "Stone", 12 + 2 * i, 1.0, -1)
for i in range(3):
    add("Beam", "Metal", 13 + 2 * i, 2.25, -4)
    add("Beam", "Metal", 13 + 2 * i, 2.25, -1)
for i in range(3):
    add("Wedge", "Stone", 13 + 2 * i, 3.0, -4, ry=180)
    add("Wedge", "Stone", 13 + 2 * i, 3.0, -1)
# A glass tower, 2 x 2, 6 high.
for y in range(6):
    for x in range(2):
        for z in range(2):
            add("Cube", "Glass", -16 + x, 0.5 + y, -3 + z)

out = {"name": "Proving ground", "connectionForce": 2000, "objectHealth": 1, "blocks": blocks}
path = os.path.join(os.path.dirname(__file__), "..", "content", "maps", "test.json")
with open(path, "w") as f:
    json.dump(out, f, separators=(",", ":"))
    f.write("\n")
print(len(blocks), "blocks")
