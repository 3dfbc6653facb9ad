#!/usr/bin/env python3
"""Makes a content folder for heavy-play runs: the installed content (linked, not copied) plus
maps/stress.json, a map of 19 towers of 4 x 4 x 15 blocks (4,560 blocks) in mixed materials, and
maps/one_spot.json, 1,001 blocks placed at one point (the overlapping-spawn case).

    tools/gen_stress_content.py OUT_DIR      then   qorm --content OUT_DIR --scenario ...
"""
import json, os, sys

if len(sys.argv) != 2:
    sys.exit("usage: gen_stress_content.py OUT_DIR")
out = sys.argv[1]
content = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "content"))
os.makedirs(os.path.join(out, "maps"), exist_ok=True)
for entry in os.listdir(content):
    if entry == "maps":
        continue
    link = os.path.join(out, entry)
    if not os.path.lexists(link):
        os.symlink(os.path.join(content, entry), link)
for entry in os.listdir(os.path.join(content, "maps")):
    link = os.path.join(out, "maps", entry)
    if not os.path.lexists(link):
        os.symlink(os.path.join(content, "maps", entry), link)

materials = ["Stone", "Wood", "Metal", "Stone", "Glass"]
blocks = []
for t in range(19):
    cx, cz = (t % 5) * 9 - 18, (t // 5) * 9 - 10
    for y in range(15):
        for x in range(4):
            for z in range(4):
                mat = materials[(t + y // 3) % len(materials)]
                blocks.append({"block": "Cube", "material": mat, "position": [cx + x, 0.5 + y, cz + z],
                               "rotation": [0, 0, 0]})
assert len(blocks) == 4560
maps = {
    "stress.json": {"name": "Stress towns", "connectionForce": 2000, "objectHealth": 1, "blocks": blocks},
    "one_spot.json": {"name": "One spot", "connectionForce": 2000, "objectHealth": 1,
                      "blocks": [{"block": "Cube", "material": "Stone", "position": [0, 0.5, 6],
                                  "rotation": [0, 0, 0]}] * 1001},
}
for name, m in maps.items():
    with open(os.path.join(out, "maps", name), "w") as f:
        json.dump(m, f, separators=(",", ":"))
        f.write("\n")
print(out, ": maps/stress.json (4560 blocks), maps/one_spot.json (1001 blocks)")
