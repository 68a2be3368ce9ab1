#!/usr/bin/env python3
"""Writes content/levels.json: the authored levels, laid out by rules so that every item fits the hole,
obstacles leave a way through, and difficulty rises level by level. Run it after changing the rules:
    python3 tools/levelgen.py
To add a level, raise LEVELS by one and run it; the game and the tests read the count from the file.
The format is described in docs/levels.md, the difficulty curve in docs/difficulty.md.

A playground holds one or two arrangements of normal items (rows, rings, spirals, letters, clusters,
zigzags, a checkerboard), placed in the room that its obstacles leave: scattered single obstacles, or
walls of obstacles across the playground with a gate wide enough for the hole.
"""
import argparse
import json
import math
import random
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEVELS = 30  # how many levels the file holds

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

def game_numbers():
    """The hole's pull radius (the reach an obstacle must keep from where the hole goes) and the pools."""
    game = json.loads((ROOT / "content" / "game.json").read_text())
    items = json.loads((ROOT / "content" / "items.json").read_text())
    return game["hole"]["triggerRadius"], {t["shape"]: t["poolSize"] for t in items["items"]}

SIZES = game_sizes()
PULL, POOLS = game_numbers()
WIDTH = SIZES["PLAYGROUND_WIDTH"]
FIRST = (0.0, SIZES["PLAYGROUND_HEIGHT"])  # z range of the first playground
SECOND = (FIRST[1] + SIZES["GROUNDS_OFFSET"], 2 * FIRST[1] + SIZES["GROUNDS_OFFSET"])  # and of the second
HOLE_STARTS = [(WIDTH / 2, FIRST[0] + SIZES["HOLE_INITIAL_OFFSET_Z"]),
               (WIDTH / 2, SECOND[0] + SIZES["HOLE_INITIAL_OFFSET_Z"])]
SHAPES = ["Cube", "Sphere", "Cylinder", "Piramide"]
PATH_SPHERES = 6
X_MIN, X_MAX = 0.55, WIDTH - 0.55  # where item centres may stand

def reach(shape, s):
    """Half the widest horizontal extent of an item, whatever its turn (as the autoplay bot counts it)."""
    return s * (0.5 if shape in ("Sphere", "Cylinder") else 0.72)

# Items stand on the ground with their centre at half their height.
def placed(shape, kind, x, z, s, yaw=0.0):
    sy = s * (1.3 if shape in ("Cylinder", "Piramide") else 1.0)
    return {
        "item": shape, "type": kind,
        "position": [round(x, 3), round(sy / 2, 3), round(z, 3)],
        "rotation": [0, round(yaw % 360, 1), 0],
        "scale": [round(s, 3), round(sy, 3), round(s, 3)],
    }

def footprint(item):
    sx, _, sz = item["scale"]
    return (max(sx, sz) if item["item"] in ("Sphere", "Cylinder") else math.hypot(sx, sz)) / 2

# ---- arrangements: each returns (x, z, yaw) points inside the box (x0, z0, x1, z1), at most n of them.

def rows(rng, box, n, step):
    """A block of rows, centred in the box, a little wider apart across than along."""
    x0, z0, x1, z1 = box
    across = step * 1.35
    cols = max(2, min(int((x1 - x0) / across) + 1, math.ceil(math.sqrt(n * 1.4))))
    lines = math.ceil(n / cols)
    left = (x0 + x1) / 2 - (cols - 1) * across / 2
    near = max(z0, (z0 + z1) / 2 - (lines - 1) * step / 2)
    return [(left + c * across, near + r * step, 0) for r in range(lines) for c in range(cols)][:n]

def checker(rng, box, n, step):
    x0, z0, x1, z1 = box
    half = step * 0.75  # diagonal neighbours only, so the squares can be closer than a row's
    pts = [(x0 + c * half, z0 + r * half, 45) for r in range(int((z1 - z0) / half) + 1)
           for c in range(int((x1 - x0) / half) + 1) if (r + c) % 2 == 0]
    return pts[:n]

def ring(rng, box, n, step):
    x0, z0, x1, z1 = box
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    pts = []
    radius = min(x1 - x0, z1 - z0) / 2
    while radius > 0.5 and len(pts) < n:
        k = min(n - len(pts), max(5, int(2 * math.pi * radius / step)))
        turn = rng.uniform(0, math.pi)
        pts += [(cx + radius * math.cos(turn + 2 * math.pi * i / k), cz + radius * math.sin(turn + 2 * math.pi * i / k),
                 -math.degrees(turn + 2 * math.pi * i / k)) for i in range(k)]
        radius -= step + 0.1
    return pts[:n]

def spiral(rng, box, n, step):
    x0, z0, x1, z1 = box
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    rmax = min(x1 - x0, z1 - z0) / 2
    pts, a = [], rng.uniform(0, math.pi)
    r, a0 = 0.4, a
    while r <= rmax and len(pts) < n:
        pts.append((cx + r * math.cos(a), cz + r * math.sin(a), -math.degrees(a)))
        a += step / r
        r = 0.4 + (step + 0.05) * ((a - a0) / (2 * math.pi))  # one turn outward per step
    return pts

def zigzag(rng, box, n, step):
    x0, z0, x1, z1 = box
    pts, z, left = [], z0, rng.random() < 0.5
    while z <= z1 and len(pts) < n:
        t = ((z - z0) / 1.6) % 2
        t = t if t <= 1 else 2 - t
        x = x0 + (x1 - x0) * (t if left else 1 - t)
        pts.append((x, z, 45))
        z += step * 0.75
    return pts

def clusters(rng, box, n, step):
    """Tight hexagonal flowers of seven, apart from each other."""
    x0, z0, x1, z1 = box
    pts, centres, tries = [], [], 0
    while len(pts) < n and tries < 200:
        tries += 1
        cx, cz = rng.uniform(x0 + step, x1 - step), rng.uniform(z0 + step, z1 - step)
        if any(math.hypot(cx - x, cz - z) < 3.2 * step for x, z in centres):
            continue
        centres.append((cx, cz))
        pts.append((cx, cz, 0))
        for i in range(6):
            a = 2 * math.pi * i / 6
            pts.append((cx + step * math.cos(a), cz + step * math.sin(a), rng.uniform(0, 90)))
    return pts[:n]

# 3 x 5 pixel letters, top row first.
FONT = {
    "H": ["X.X", "X.X", "XXX", "X.X", "X.X"], "O": ["XXX", "X.X", "X.X", "X.X", "XXX"],
    "L": ["X..", "X..", "X..", "X..", "XXX"], "E": ["XXX", "X..", "XX.", "X..", "XXX"],
    "S": ["XXX", "X..", "XXX", "..X", "XXX"], "I": ["XXX", ".X.", ".X.", ".X.", "XXX"],
    "N": ["X.X", "XXX", "XXX", "XXX", "X.X"], "K": ["X.X", "XX.", "X..", "XX.", "X.X"],
    "T": ["XXX", ".X.", ".X.", ".X.", ".X."], "U": ["X.X", "X.X", "X.X", "X.X", "XXX"],
    "V": ["X.X", "X.X", "X.X", "X.X", ".X."], "Y": ["X.X", "X.X", ".X.", ".X.", ".X."],
    "X": ["X.X", "X.X", ".X.", "X.X", "X.X"], "A": [".X.", "X.X", "XXX", "X.X", "X.X"],
    "W": ["X.X", "X.X", "XXX", "XXX", "X.X"], "Z": ["XXX", "..X", ".X.", "X..", "XXX"],
}

def letters(word):
    def arrange(rng, box, n, step):
        x0, z0, x1, z1 = box
        cell = LETTER_CELL
        width = len(word) * 3 * cell + (len(word) - 1) * cell
        left = (x0 + x1) / 2 - width / 2 + cell / 2
        top = (z0 + z1) / 2 + 2 * cell  # the far side of the playground is the top of the screen
        pts = []
        for k, ch in enumerate(word):
            for r, line in enumerate(FONT[ch]):
                for c, mark in enumerate(line):
                    if mark == "X":
                        pts.append((left + (4 * k + c) * cell, top - r * cell, 0))
        return pts[:n]
    arrange.small_items = True
    return arrange

LETTER_CELL = 0.6
LETTER_SIZE = (0.28, 0.38)  # items that fit a letter's cell

# ---- obstacle layouts: each returns (x, z, s) obstacles and the z bands they close to items.

def wall(rng, z, gate_x):
    """A row of obstacles across the playground at z, open at gate_x for the hole to pass."""
    s = 0.42
    half_gate = PULL + reach("Cube", s) + 0.25
    out, x = [], 0.3
    while x <= WIDTH - 0.3:
        if abs(x - gate_x) >= half_gate:
            out.append((x, z, s))
        x += 0.62
    return out

def scattered(rng, zr, k, taken):
    out, tries = [], 0
    while len(out) < k and tries < 5000:
        tries += 1
        s = rng.uniform(0.42, 0.58)
        x, z = rng.uniform(0.8, WIDTH - 0.8), rng.uniform(zr[0] + 2.2, zr[1] - 1.0)
        if all(math.hypot(x - ox, z - oz) >= 2.3 for ox, oz, _ in out + taken):
            out.append((x, z, s))
    return out

def clear_of_obstacles(x, z, r, obstacles):
    # The hole goes right onto an item to swallow it; no obstacle may be within its pull there.
    return all(math.hypot(x - ox, z - oz) >= PULL + reach("Cube", os) + r + 0.3 for ox, oz, os in obstacles)

def stage(rng, zr, plan):
    lo, hi = zr[0] + 0.9, zr[1] - 0.55
    obstacles = []
    walls = plan.get("walls", [])
    for i, frac in enumerate(walls):
        gate = rng.uniform(1.4, 4.1) if i == 0 else (1.5 if obstacles[-1][0] > 2.75 else 4.0)
        obstacles += wall(rng, zr[0] + frac * (zr[1] - zr[0]), gate)
    obstacles += scattered(rng, zr, plan.get("scatter", 0), obstacles)
    items = [placed(rng.choice(["Cube", "Piramide"]), "Obstacle", x, z, s, rng.uniform(0, 90))
             for x, z, s in obstacles]

    # The bands between walls, each given one arrangement.
    edges = [lo] + sorted(zr[0] + f * (zr[1] - zr[0]) for f in walls) + [hi]
    bands = [(edges[i] + (1.05 if i else 0), edges[i + 1] - (1.05 if i + 1 < len(edges) - 1 else 0))
             for i in range(len(edges) - 1)]
    bands = [b for b in bands if b[1] - b[0] > 0.4]
    patterns = plan["patterns"]
    want = plan["count"]
    taken = []
    start = [(x, z, 0.45) for x, z in HOLE_STARTS]
    count = 0
    for i, band in enumerate(bands):
        share = round(want * (band[1] - band[0]) / sum(b[1] - b[0] for b in bands))
        if i == len(bands) - 1:
            share = want - count
        arrange = patterns[i % len(patterns)]
        size = LETTER_SIZE if getattr(arrange, "small_items", False) else plan["size"]
        step = 2 * reach("Cube", size[1]) + 0.06
        points = arrange(rng, (X_MIN, band[0], X_MAX, band[1]), share, step)
        # What the arrangement could not hold (obstacles in the way, a short band) is strewn around it.
        strewn = [(rng.uniform(X_MIN, X_MAX), rng.uniform(*band), rng.uniform(0, 90)) for _ in range(400)]
        placed_here = 0
        for x, z, yaw in points + strewn:
            if placed_here >= share:
                break
            shape = rng.choice(plan["shapes"])
            s = rng.uniform(*size)
            r = reach(shape, s)
            if not (X_MIN - 1e-6 <= x <= X_MAX + 1e-6 and lo - 0.3 <= z <= hi):
                continue
            if not clear_of_obstacles(x, z, r, obstacles):
                continue
            if any(math.hypot(x - tx, z - tz) < r + tr + 0.04 for tx, tz, tr in taken + start):
                continue
            taken.append((x, z, r))
            items.append(placed(shape, "Normal", x, z, s, yaw + plan.get("turn", 0) * rng.uniform(-1, 1)))
            placed_here += 1
        count += placed_here
    assert count >= 5, f"only {count} items placed"
    return items

def words(n):
    pairs = ["HI", "OK", "YO", "UP", "GO", "OH", "EZ", "WE", "XO", "AH"]
    return [c for c in pairs[n % len(pairs)] if c in FONT] or ["O"]

def plan(n):
    """What level n holds: the arrangements, obstacles, sizes and shapes of its two playgrounds."""
    rng = random.Random(1000 + n)
    pool = [rows, ring, spiral, clusters, zigzag, checker, letters("".join(words(n)))]
    first = pool[(n - 1) % len(pool)]
    second = pool[(n + 2) % len(pool)]
    count = 8 + round((n - 1) * 0.9)      # 8 at level 1, 34 at level 30
    shapes = SHAPES[: min(4, 1 + (n + 1) // 3)]
    small, big = (0.36, 0.46) if n < 6 else (0.28, 0.5) if n < 16 else (0.24, 0.52)
    turn = 0 if n < 4 else 45
    one = {"patterns": [first], "count": count, "shapes": shapes, "size": (small, big), "turn": turn}
    two = {"patterns": [second, first], "count": count + 2, "shapes": shapes, "size": (small, big), "turn": turn}
    if 4 <= n < 10:
        one["scatter"], two["scatter"] = 1 + (n - 4) // 3, 2 + (n - 4) // 3
    elif 10 <= n < 20:
        one["scatter"] = 1 + (n - 10) // 4
        two["walls"] = [0.5]
    elif n >= 20:
        one["walls"] = [0.5]
        two["walls"] = [0.36, 0.68] if n >= 24 else [0.5]
        two["scatter"] = (n - 20) // 5
    return rng, one, two

def level(n):
    rng, one, two = plan(n)
    items = stage(rng, FIRST, one) + stage(rng, SECOND, two)
    for item in items:
        assert footprint(item) < 0.5
    used = {shape: sum(1 for i in items if i["item"] == shape) for shape in SHAPES}
    used["Sphere"] += PATH_SPHERES
    for shape, amount in used.items():
        assert amount <= POOLS[shape], f"level {n} needs {amount} of {shape}, the pool holds {POOLS[shape]}"
    return {"name": f"Level {n}", "items": items}

def main():
    argparse.ArgumentParser(
        description=f"Writes content/levels.json: {LEVELS} levels laid out by this script's rules "
                    "(see docs/levels.md). Takes no arguments.").parse_args()
    path_spheres = {
        "position": [WIDTH / 2, 0.15, FIRST[1]],
        "scale": [0.3, 0.3, 0.3],
        "offsets": [[0, 0, round(0.8 + 0.9 * i, 2)] for i in range(PATH_SPHERES)],
    }
    data = {"pathSpheres": path_spheres, "levels": [level(n) for n in range(1, LEVELS + 1)]}
    out = ROOT / "content" / "levels.json"
    out.write_text(json.dumps(data, indent=1) + "\n")
    print(f"wrote {out}: {len(data['levels'])} levels")

if __name__ == "__main__":
    main()
