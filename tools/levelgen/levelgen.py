#!/usr/bin/env python3
"""Makes Tarnwell's shipped levels.

Each level is grown as water would run: from a source, a trunk and branches
over free cells to the sprouts; every cell of that tree gets the one tile
whose openings fit its branches, turned to fit. The other cells become decoy
channels or stones, every tappable tile is scrambled, and the candidate is
kept only when `levelcheck solve` finds its fewest taps in the band wanted for
its place in the game and `levelcheck lint` has nothing to say about it.

    levelgen.py LEVELCHECK OUTDIR [--only S_N ...] [--jobs N]
"""

import json
import math
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

CELLS = 35
UNUSED = (31, 33)

# Openings of the unturned templates (index: sides).
OPENINGS = {1: [0], 2: [0, 3], 3: [0, 1], 4: [0, 2], 5: [0, 2, 4], 6: [5, 0, 1],
            7: [0, 1, 3], 8: [0, 3, 5], 9: [0, 1, 3, 4], 10: [5, 0, 1, 2],
            11: [0, 1, 2, 4], 12: [0], 14: [0]}
CHANNELS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11]


def across(i, side):
    """The cell across `side` of cell i, or -1 (as the board's geometry)."""
    c = i % 5
    odd = c % 2 == 1
    if side == 0:
        n = i - 5
    elif side == 3:
        n = i + 5
    elif side == 1:
        n = -1 if c == 4 else (i + 1 if odd else i - 4)
    elif side == 2:
        n = -1 if c == 4 else (i + 6 if odd else i + 1)
    elif side == 4:
        n = -1 if c == 0 else (i + 4 if odd else i - 1)
    else:
        n = -1 if c == 0 else (i - 1 if odd else i - 6)
    if n < 0 or n >= CELLS or n in UNUSED:
        return -1
    return n


def side_to(a, b):
    for s in range(6):
        if across(a, s) == b:
            return s
    raise ValueError((a, b))


def fit(sides):
    """(template, turn) whose openings are exactly `sides`."""
    want = sorted(set(sides))
    for t in [2, 3, 4, 5, 6, 7, 8, 9, 10, 11]:
        if len(OPENINGS[t]) != len(want):
            continue
        for turn in range(6):
            if sorted((s + turn) % 6 for s in OPENINGS[t]) == want:
                return t, turn
    return None


def period(t):
    ops = sorted(OPENINGS.get(t, []))
    for p in (1, 2, 3):
        if sorted((s + p) % 6 for s in ops) == ops:
            return p
    return 6


def cell(soil=0, rot=0, water=False, end=False, pur=False, purid=0, pol=False, polid=0):
    return {"soilID": soil, "rotation": rot, "hasWater": water, "isEnd": end,
            "hasPurifier": pur, "purifierID": purid, "hasPolution": pol, "polutionID": polid}


class Builder:
    def __init__(self, rng):
        self.rng = rng
        self.cells = {}       # cell -> dict (final, unscrambled turn in "rotation")
        self.sides = {}       # tree cell -> set of sides used
        self.basin = {}       # cell -> basin id
        self.fixed = set()    # cells whose tile is placed outright (sources, sprouts, doors)

    def free(self, i):
        return i >= 0 and i not in UNUSED and i not in self.cells and i not in self.sides

    def free_neighbours(self, i):
        return [across(i, s) for s in range(6) if self.free(across(i, s))]

    def link(self, a, b):
        self.sides.setdefault(a, set()).add(side_to(a, b))
        self.sides.setdefault(b, set()).add(side_to(b, a))

    def walk(self, start, length, basin):
        """A self-avoiding walk from tree cell `start`; returns its cells."""
        path, cur = [], start
        for _ in range(length):
            opts = [n for n in self.free_neighbours(cur)]
            if len(self.sides.get(cur, ())) >= 4 or not opts:
                break
            nxt = self.rng.choice(opts)
            self.link(cur, nxt)
            self.basin[nxt] = basin
            path.append(nxt)
            cur = nxt
        return path

    def place_source(self, basin, spring=False):
        opts = [i for i in range(CELLS) if self.free(i) and len(self.free_neighbours(i)) >= 2]
        if not opts:
            return None
        s = self.rng.choice(opts)
        r = self.rng.choice(self.free_neighbours(s))
        self.cells[s] = ("source", side_to(s, r), spring)
        self.basin[s] = basin
        self.sides[r] = {side_to(r, s)}
        self.basin[r] = basin
        return s, r


def generate(plan, rng):
    """One candidate level for `plan`, or None when the board got crowded."""
    b = Builder(rng)
    extra = {}  # cell -> dict of pump/purifier flags
    doors_used = False
    sprout_cells = []
    for k, basin in enumerate(plan["basins"]):
        placed = b.place_source(k, spring=rng.random() < 0.3)
        if not placed:
            return None
        s, root = placed
        if basin.get("pump"):
            extra[root] = {"hasPolution": True, "polutionID": basin["pump"]}
        trunk = b.walk(root, basin.get("trunk", 2), k)
        if not trunk:
            return None
        attach = [root] + trunk
        if basin.get("pump") and basin.get("purify"):
            x = trunk[0]
            extra[x] = {"hasPurifier": True, "purifierID": basin["purify"]}
            attach = trunk
        if basin.get("door"):
            # The trunk ends in a door; the sprouts lie behind the other door.
            end = attach[-1]
            opts = b.free_neighbours(end)
            if not opts:
                return None
            d1 = rng.choice(opts)
            b.link(end, d1)
            b.basin[d1] = k
            far = [i for i in range(CELLS) if b.free(i) and len(b.free_neighbours(i)) >= 2
                   and all(across(i, sd) not in b.sides for sd in range(6))]
            if not far:
                return None
            d2 = rng.choice(far)
            b.basin[d2] = k
            first = rng.choice(b.free_neighbours(d2))
            b.link(d2, first)
            b.basin[first] = k
            b.cells[d1] = ("door", side_to(d1, end))
            b.cells[d2] = ("door", side_to(d2, first))
            del b.sides[d1], b.sides[d2]
            attach = [first] + b.walk(first, basin.get("behind", 1), k)
            doors_used = True
        for _ in range(basin["sprouts"]):
            for _try in range(20):
                start = rng.choice(attach)
                if len(b.sides.get(start, ())) < 4 and b.free_neighbours(start):
                    break
            else:
                return None
            path = b.walk(start, rng.randint(*basin.get("branch", (1, 3))), k)
            if not path:
                return None
            tip = path[-1]
            # The tip becomes the sprout: it faces the cell before it.
            prev = path[-2] if len(path) > 1 else start
            side = side_to(tip, prev)
            del b.sides[tip]
            b.cells[tip] = ("sprout", side)
            sprout_cells.append(tip)
            attach = attach + path[:-1]
        if basin.get("avoid"):
            # A polluted source nearby whose water must be kept off the sprouts.
            placed = b.place_source(k)
            if not placed:
                return None
            _, proot = placed
            extra[proot] = {"hasPolution": True, "polutionID": basin["avoid"]}
            b.walk(proot, rng.randint(1, 2), k)
    # Channels of the tree.
    doc = [cell() for _ in range(CELLS)]
    target = {}
    for i, sides in b.sides.items():
        if i in b.cells:
            continue
        if len(sides) > 4:
            return None
        if len(sides) == 1:
            # A dead end of the tree: any channel through it will do.
            sides = set(sides) | {rng.choice([x for x in range(6) if x not in sides])}
        t, turn = fit(sides)
        doc[i] = cell(t, turn)
        target[i] = turn
    for i, what in b.cells.items():
        if what[0] == "source":
            # Every source is drawn as a spring, so players tell it from a sprout.
            doc[i] = cell(12, what[1], water=True)
        elif what[0] == "sprout":
            doc[i] = cell(1, what[1], end=True)
            target[i] = what[1]
        else:
            doc[i] = cell(14, what[1])
            target[i] = what[1]
    for i, e in extra.items():
        doc[i].update(e)
    # Fill the rest: decoys that join only one basin when pollution must stay
    # apart, stones otherwise.
    isolated = {k for k, bs in enumerate(plan["basins"]) if bs.get("pump") and bs.get("purify")}
    order = [i for i in range(CELLS) if i not in UNUSED and doc[i]["soilID"] == 0]
    rng.shuffle(order)
    for i in order:
        near = {b.basin.get(across(i, s)) for s in range(6) if across(i, s) >= 0} - {None}
        if len(near) > 1 and near & isolated:
            doc[i] = cell(13)
            continue
        r = rng.random()
        if r < plan["decoy"]:
            t = rng.choice(CHANNELS)
            doc[i] = cell(t, rng.randrange(6))
            if near:
                b.basin[i] = min(near) if not (near & isolated) else min(near & isolated)
        elif r < plan["decoy"] + plan["stone"]:
            doc[i] = cell(13)
    # Scramble: turn tree tiles away from their places until the taps that
    # bring them back add up to about the level's target.
    movable = [i for i in target if period(doc[i]["soilID"]) > 1]
    rng.shuffle(movable)
    planned = 0
    goal = plan["target"] + rng.randint(0, 2)
    for i in movable:
        if planned >= goal:
            break
        p = period(doc[i]["soilID"])
        c = min(rng.randrange(1, p), max(1, goal - planned))
        doc[i]["rotation"] = (target[i] - c) % 6
        planned += c
    return doc


def write(path, doc, turn=0, time=0):
    lines = ["{"]
    if turn:
        lines.append('"turn": %d,' % turn)
    if time:
        lines.append('"time": %d,' % time)
    lines.append('"soilList": [')
    body = []
    for i, c in enumerate(doc):
        if i in UNUSED:
            body.append("{}")
        else:
            body.append("{" + ", ".join('"%s": %s' % (k, json.dumps(v)) for k, v in c.items()) + "}")
    lines.append(",\n".join(body))
    lines.append("]}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def plan_for(section, level):
    """What level `level` of `section` holds and how hard it should be."""
    x = (level - 1) / 29.0
    lo, hi = {1: (2, 15), 2: (8, 19), 3: (10, 23), 4: (13, 28)}[section]
    target = round(lo + (hi - lo) * x)
    if section == 1 and level == 1:
        target = 1
    plan = {"target": target, "decoy": 0.2 + 0.6 * x, "stone": 0.1, "scramble": 0.8,
            "moves": False, "time": False}
    if section == 1:
        nsrc = 1 if level < 6 else 2
        nsp = 1 if level < 4 else (2 if level < 9 else 3)
        if level <= 3:
            plan["decoy"], plan["stone"] = 0.0, 0.0
        basins = [{"sprouts": nsp, "trunk": 1 + level // 5, "branch": (1, 2 + level // 8)}]
        if nsrc > 1:
            basins.append({"sprouts": 1 if level < 14 else 2, "trunk": 1, "branch": (1, 3)})
        if level >= 19:
            basins[0]["pump"] = 1 + (level % 4)
            basins[0]["purify"] = basins[0]["pump"]
        plan["moves"] = level == 12 or (level > 12 and level % 3 == 0 and level != 17)
        plan["time"] = level == 17 or (level > 17 and level % 4 == 1)
    else:
        basins = []
        colours = [1, 2, 3, 4]
        random.Random(section * 100 + level).shuffle(colours)
        npump = 1 + (level >= (4 if section == 2 else 10))
        for k in range(npump):
            basins.append({"sprouts": 1 + (level > 15), "trunk": 2, "branch": (1, 3),
                           "pump": colours[k], "purify": colours[k]})
        basins.append({"sprouts": 1 + (level > 8), "trunk": 1, "branch": (1, 3)})
        if section >= 3 and (level == 1 or level % 2 == 0 or section == 4):
            basins[-1]["door"] = True
        if section == 4 and (level == 1 or level % 2 == 1):
            basins[0]["purify"] = 5
        if section >= 2 and level % 5 == 3:
            basins[-1]["avoid"] = colours[-1]
        plan["moves"] = level % 3 == 0
        plan["time"] = level % 4 == 2
    plan["basins"] = basins
    return plan


def check(levelcheck, path):
    try:
        out = subprocess.run([levelcheck, "solve", path], capture_output=True, text=True, timeout=2).stdout
    except subprocess.TimeoutExpired:
        return {"solvable": False}
    r = json.loads(out.splitlines()[0])
    return r


def lint(levelcheck, path):
    p = subprocess.run([levelcheck, "lint", path], capture_output=True, text=True)
    return p.stdout.strip()


def make_level(args):
    levelcheck, outdir, section, level, tries = args
    plan = plan_for(section, level)
    rng = random.Random(section * 1000 + level)
    best = None
    tmpdir = tempfile.mkdtemp(prefix="levelgen")
    path = os.path.join(tmpdir, "lv%d_%d" % (section, level))
    for attempt in range(tries):
        doc = generate(plan, rng)
        if doc is None:
            continue
        used = sum(1 for i, c in enumerate(doc) if i not in UNUSED and c["soilID"] != 0)
        write(path, doc)
        r = check(levelcheck, path)
        if not r["solvable"] or r["minTaps"] == 0:
            continue
        n = r["minTaps"]
        miss = abs(n - plan["target"])
        if best is not None and miss >= best[0]:
            continue
        turn = n + max(1, min(max(3, n // 2), round(n * 0.3) + 1)) if plan["moves"] else 0
        time = (2 * n + 10) + 5 * (1 + n // 4) if plan["time"] else 0
        write(path, doc, turn, time)
        if lint(levelcheck, path):
            continue
        best = (miss, doc, turn, time, n, used)
        if miss == 0:
            break
    if best is None:
        return (section, level, None)
    write(os.path.join(outdir, "lv%d_%d" % (section, level)), best[1], best[2], best[3])
    return (section, level, best[4], best[2], best[3], best[5], plan["target"])


def main():
    levelcheck, outdir = sys.argv[1], sys.argv[2]
    jobs = os.cpu_count() or 1
    only = None
    tries = 400
    args = sys.argv[3:]
    while args:
        a = args.pop(0)
        if a == "--jobs":
            jobs = int(args.pop(0))
        elif a == "--tries":
            tries = int(args.pop(0))
        elif a == "--only":
            only = set(args.pop(0).split(","))
    todo = [(levelcheck, outdir, s, n, tries) for s in range(1, 5) for n in range(1, 31)
            if only is None or "%d_%d" % (s, n) in only]
    with multiprocessing.Pool(jobs) as pool:
        for r in pool.imap(make_level, todo):
            print(*r, flush=True)


if __name__ == "__main__":
    main()
