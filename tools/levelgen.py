#!/usr/bin/env python3
"""Writes content/levels.json: the authored levels, laid out by rules so that every item fits the hole,
obstacles leave a way through, and difficulty rises level by level. Run it after changing the rules:
    python3 tools/levelgen.py
To add a level, raise LEVELS by one and run it; the game and the tests read the count from the file.
The format is described in docs/levels.md.
"""
import argparse
import json
import math
import random
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

def game_sizes():
    """The playground sizes as the game declares them, so the levels always fit the ground they stand on."""
    header = (ROOT / "src" / "ground" / "GroundGenerator.h").read_text()
    sizes = {}
    for name in ("PLAYGROUND_WIDTH", "PLAYGROUND_HEIGHT", "GROUNDS_OFFSET", "HOLE_INITIAL_OFFSET_Z"):
        found = re.search(r"static constexpr float " + name + r" = ([0-9.]+)f;", header)
        if found is None:
            raise SystemExit(f"levelgen: {name} not found in src/ground/GroundGenerator.h")
        sizes[name] = float(found.group(1))
    return sizes

SIZES = game_sizes()
WIDTH = SIZES["PLAYGROUND_WIDTH"]
FIRST = (0.0, SIZES["PLAYGROUND_HEIGHT"])  # z range of the first playground
SECOND = (FIRST[1] + SIZES["GROUNDS_OFFSET"], 2 * FIRST[1] + SIZES["GROUNDS_OFFSET"])  # and of the second
HOLE_STARTS = [(WIDTH / 2, FIRST[0] + SIZES["HOLE_INITIAL_OFFSET_Z"]),
               (WIDTH / 2, SECOND[0] + SIZES["HOLE_INITIAL_OFFSET_Z"])]
SHAPES = ["Cube", "Sphere", "Cylinder", "Piramide"]
LEVELS = 15  # how many levels the file holds

# Items stand on the ground with their centre at half their height.
def placed(shape, kind, x, z, s, yaw=0.0, tilt=False):
    sy = s * (1.3 if shape in ("Cylinder", "Piramide") else 1.0)
    return {
        "item": shape, "type": kind,
        "position": [round(x, 3), round(sy / 2, 3), round(z, 3)],
        "rotation": [0, round(yaw, 1), 0],
        "scale": [round(s, 3), round(sy, 3), round(s, 3)],
    }

def footprint(item):
    sx, _, sz = item["scale"]
    return (max(sx, sz) if item["item"] in ("Sphere", "Cylinder") else math.hypot(sx, sz)) / 2

def far_enough(x, z, r, taken, gap):
    return all(math.hypot(x - tx, z - tz) >= r + tr + gap for tx, tz, tr in taken)

def stage(rng, zr, normals, obstacles, shapes, size):
    """One playground: obstacles first, spread out with room to pass, then normal items around them."""
    items, taken, blockers = [], [], []
    lo, hi = zr[0] + 0.9, zr[1] - 0.7
    start = [(x, z, 0.9) for x, z in HOLE_STARTS]
    tries = 0
    while len(blockers) < obstacles and tries < 5000:
        tries += 1
        s = rng.uniform(0.42, 0.6)
        x, z = rng.uniform(0.7, WIDTH - 0.7), rng.uniform(lo + 1.0, hi)
        r = s * 0.72
        # Obstacles stand apart from each other and the start points, so the hole always finds a way.
        if far_enough(x, z, r, blockers, 1.9) and far_enough(x, z, r, start, 0.8):
            blockers.append((x, z, r))
            items.append(placed(rng.choice(["Cube", "Piramide"]), "Obstacle", x, z, s, rng.uniform(0, 90)))
    taken = list(blockers)
    tries = 0
    count = 0
    while count < normals and tries < 20000:
        tries += 1
        shape = rng.choice(shapes)
        s = rng.uniform(*size)
        x, z = rng.uniform(0.55, WIDTH - 0.55), rng.uniform(lo, hi)
        r = s * (0.5 if shape in ("Sphere", "Cylinder") else 0.72)
        # Normal items keep clear of obstacles by more than the hole is wide, so eating one never
        # drags an obstacle in with it.
        if not far_enough(x, z, r, blockers, 1.0):
            continue
        if not far_enough(x, z, r, taken, 0.08) or not far_enough(x, z, r, start, 0.5):
            continue
        taken.append((x, z, r))
        items.append(placed(shape, "Normal", x, z, s, rng.uniform(0, 90)))
        count += 1
    assert count == normals, f"could not place {normals} items"
    return items

def level(n):
    rng = random.Random(1000 + n)
    normals = 6 + round(n * 1.4)             # 7 at level 1, 27 at level 15
    obstacles = 0 if n <= 3 else min(1 + (n - 3) // 3, 4)
    shapes = SHAPES[: min(4, 1 + (n + 1) // 2)]
    size = (0.36, 0.5) if n < 6 else (0.3, 0.56)
    items = stage(rng, FIRST, normals, obstacles, shapes, size)
    items += stage(rng, SECOND, normals + 2, obstacles + (1 if n >= 8 else 0), shapes, size)
    for item in items:
        assert footprint(item) < 0.5
    return {"name": f"Level {n}", "items": items}

def main():
    argparse.ArgumentParser(
        description=f"Writes content/levels.json: {LEVELS} levels laid out by this script's rules "
                    "(see docs/levels.md). Takes no arguments.").parse_args()
    path_spheres = {
        "position": [WIDTH / 2, 0.15, FIRST[1]],
        "scale": [0.3, 0.3, 0.3],
        "offsets": [[0, 0, 0.8 + 0.9 * i] for i in range(6)],
    }
    data = {"pathSpheres": path_spheres, "levels": [level(n) for n in range(1, LEVELS + 1)]}
    out = ROOT / "content" / "levels.json"
    out.write_text(json.dumps(data, indent=1) + "\n")
    print(f"wrote {out}: {len(data['levels'])} levels")

if __name__ == "__main__":
    main()
