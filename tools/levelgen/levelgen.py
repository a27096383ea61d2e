#!/usr/bin/env python3
"""Makes Tarnwell's shipped levels.

Each level is grown as water would run: from a source, a trunk and branches
over free cells to the sprouts; every cell of that tree gets the one tile
whose openings fit its branches. Where the level has pollution, the pump
sits at the head of its trunk with the purifier behind it, and a bypass of
open channels leads round the purifier to the water beyond it, so the short
way is the polluted one. Doors carry a trunk to the far side of the board;
with a pump in front of them their water is polluted. Other cells get decoy
channels beside the water, stones, or nothing (the outline of the board).
Tree tiles are then turned away from their places until the taps to undo it
reach the level's target.

A candidate is measured with `levelcheck report` and kept when its figures
meet the level's plan: fewest taps on target, every rule it carries matters,
the short-sighted player wins early in a section and loses late, and
`levelcheck lint` finds no error and no lasting effect. The tile table and
the board's geometry come from `levelcheck templates --board`.

    levelgen.py LEVELCHECK OUTDIR [--only S_N,...] [--tries N] [--jobs N]
"""

import collections
import csv
import io
import json
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

LEVELCHECK = None
CELLS = 0
UNUSED = ()
OPENINGS = {}   # template index -> sides of the unturned tile
PERIOD = {}     # template index -> taps after which its shape repeats
NEIGHBOURS = []  # cell -> the cell across each side, -1 off the board

END, SPRING, STONE, DOOR = 1, 12, 13, 14
CHANNELS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
WATER_PURIFIER = 5


def load_tables(levelcheck):
    """The templates and the geometry, as the game has them."""
    global LEVELCHECK, CELLS, UNUSED, OPENINGS, PERIOD, NEIGHBOURS
    LEVELCHECK = levelcheck
    out = subprocess.run([levelcheck, "templates", "--board"], capture_output=True, text=True, check=True).stdout
    table = json.loads(out)
    OPENINGS = {t["index"]: t["openings"] for t in table["templates"]}
    PERIOD = {t["index"]: t["period"] for t in table["templates"]}
    cells = table["board"]["cells"]
    CELLS = len(cells)
    UNUSED = tuple(c["cell"] for c in cells if c["unused"])
    NEIGHBOURS = [[n if n >= 0 and n not in UNUSED else -1 for n in c["neighbours"]] for c in cells]


def across(i, side):
    return NEIGHBOURS[i][side]


def side_to(a, b):
    return NEIGHBOURS[a].index(b)


def fit(sides):
    """(template, turn) whose openings are exactly `sides`."""
    want = sorted(set(sides))
    for t in CHANNELS:
        if len(OPENINGS[t]) != len(want):
            continue
        for turn in range(6):
            if sorted((s + turn) % 6 for s in OPENINGS[t]) == want:
                return t, turn
    return None


def cell(soil=0, rot=0, water=False, end=False, pur=False, purid=0, pol=False, polid=0):
    return {"soilID": soil, "rotation": rot, "hasWater": water, "isEnd": end,
            "hasPurifier": pur, "purifierID": purid, "hasPolution": pol, "polutionID": polid}


def outline(rng, kind):
    """Cells left empty to shape the board: none, trimmed edges, or a window."""
    live = [i for i in range(CELLS) if i not in UNUSED]
    if kind == "full":
        return set()
    if kind.startswith("window"):
        # A small board: a few columns and rows somewhere on the grid.
        cols, rows = (3, 4) if kind == "window" else (2, 3)
        c0 = rng.randint(0, 5 - cols)
        r0 = rng.randint(0, 7 - rows)
        return {i for i in live if not (c0 <= i % 5 < c0 + cols and r0 <= i // 5 < r0 + rows)}
    edge = [i for i in live if sum(1 for s in range(6) if across(i, s) < 0) >= 2]
    voids = set(rng.sample(edge, rng.randint(2, 6)))
    if kind == "holes":
        inner = [i for i in live if i not in edge]
        voids |= set(rng.sample(inner, 1))
    return voids


class Builder:
    def __init__(self, rng, voids):
        self.rng = rng
        self.voids = voids
        self.cells = {}       # cell -> what is placed outright (sources, sprouts, doors)
        self.sides = {}       # tree cell -> set of sides used
        self.basin = {}       # cell -> basin id
        self.open = set()     # tree cells to leave as they fit: the bypasses

    def free(self, i):
        return (i >= 0 and i not in UNUSED and i not in self.voids and i not in self.cells
                and i not in self.sides)

    def free_neighbours(self, i):
        return [across(i, s) for s in range(6) if self.free(across(i, s))]

    def link(self, a, b):
        self.sides.setdefault(a, set()).add(side_to(a, b))
        self.sides.setdefault(b, set()).add(side_to(b, a))

    def walk(self, start, length, basin):
        """A self-avoiding walk from tree cell `start`; returns its cells."""
        path, cur = [], start
        for _ in range(length):
            opts = self.free_neighbours(cur)
            if len(self.sides.get(cur, ())) >= 4 or not opts:
                break
            nxt = self.rng.choice(opts)
            self.link(cur, nxt)
            self.basin[nxt] = basin
            path.append(nxt)
            cur = nxt
        return path

    def place_source(self, basin):
        opts = [i for i in range(CELLS) if self.free(i) and len(self.free_neighbours(i)) >= 2]
        if not opts:
            return None
        s = self.rng.choice(opts)
        r = self.rng.choice(self.free_neighbours(s))
        self.cells[s] = ("source", side_to(s, r))
        self.basin[s] = basin
        self.sides[r] = {side_to(r, s)}
        self.basin[r] = basin
        return s, r

    def bypass(self, start, targets, basin, longest=4):
        """Open channels from tree cell `start` to one of `targets` over free
        cells, the shortest way; returns its cells or None."""
        if len(self.sides.get(start, ())) >= 4:
            return None
        prev = {}
        queue = collections.deque()
        first = self.free_neighbours(start)
        self.rng.shuffle(first)
        for n in first:
            prev[n] = start
            queue.append((n, 1))
        while queue:
            c, d = queue.popleft()
            ends = [t for t in targets if t in NEIGHBOURS[c] and len(self.sides.get(t, ())) < 4]
            if ends and d >= 2:
                path = [c]
                while prev[path[-1]] != start:
                    path.append(prev[path[-1]])
                path.reverse()
                for a, b in zip([start] + path, path + [self.rng.choice(ends)]):
                    self.link(a, b)
                for p in path:
                    self.basin[p] = basin
                    self.open.add(p)
                return path
            if d < longest:
                nexts = self.free_neighbours(c)
                self.rng.shuffle(nexts)
                for n in nexts:
                    if n not in prev:
                        prev[n] = c
                        queue.append((n, d + 1))
        return None


def generate(plan, rng):
    """One candidate level for `plan`, or None when the board got crowded."""
    b = Builder(rng, outline(rng, plan["outline"]))
    extra = {}  # cell -> pump and purifier members
    for k, basin in enumerate(plan["basins"]):
        placed = b.place_source(k)
        if not placed:
            return None
        _, root = placed
        pump = basin.get("pump")
        if pump and not basin.get("door"):
            extra[root] = {"hasPolution": True, "polutionID": pump}
        trunk = b.walk(root, basin.get("trunk", 2), k)
        if not trunk:
            return None
        attach = [root] + trunk
        # Where the purifier goes and the bypass round it starts.
        guard = None
        if pump and not basin.get("door"):
            guard = (root, trunk[0])
            attach = trunk
        if basin.get("door"):
            # The trunk ends in a door; the sprouts lie behind the other door.
            end = attach[-1]
            if pump:
                extra[trunk[0]] = {"hasPolution": True, "polutionID": pump}
            opts = b.free_neighbours(end)
            if not opts:
                return None
            d1 = rng.choice(opts)
            b.link(end, d1)
            far = [i for i in range(CELLS) if b.free(i) and len(b.free_neighbours(i)) >= 2
                   and all(across(i, sd) not in b.sides for sd in range(6))]
            if not far:
                return None
            d2 = rng.choice(far)
            first = rng.choice(b.free_neighbours(d2))
            b.link(d2, first)
            b.basin[d1] = b.basin[d2] = b.basin[first] = k
            b.cells[d1] = ("door", side_to(d1, end))
            b.cells[d2] = ("door", side_to(d2, first))
            del b.sides[d1], b.sides[d2]
            behind = b.walk(first, basin.get("behind", 1) + (1 if pump else 0), k)
            attach = [first] + behind
            if pump:
                if not behind:
                    return None
                guard = (first, behind[0])
                attach = behind
        if guard:
            purifier = basin.get("purify", pump)
            extra[guard[1]] = {"hasPurifier": True, "purifierID": purifier}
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
            del b.sides[tip]
            b.cells[tip] = ("sprout", side_to(tip, prev))
            attach = attach + path[:-1]
        if guard and basin.get("bypass"):
            # The tempting way round the purifier, to the water beyond it.
            targets = [c for c in attach if c != guard[1] and c not in b.cells]
            way = b.bypass(guard[0], targets, k)
            if way is None and plan.get("need_bypass"):
                return None
            if way and basin.get("decoy_purifier"):
                wrong = rng.choice([c for c in range(1, 5) if c != pump])
                extra[rng.choice(way)] = {"hasPurifier": True, "purifierID": wrong}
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
            doc[i] = cell(SPRING, what[1], water=True)
        elif what[0] == "sprout":
            doc[i] = cell(END, what[1], end=True)
            target[i] = what[1]
        else:
            doc[i] = cell(DOOR, what[1])
            target[i] = what[1]
    for i, e in extra.items():
        doc[i].update(e)
    # Fill the rest: decoys beside the water (where they tempt), stones and
    # empty cells further off. A decoy never joins a polluted basin to another.
    polluted = {k for k, bs in enumerate(plan["basins"]) if bs.get("pump") or bs.get("avoid")}
    order = [i for i in range(CELLS) if i not in UNUSED and doc[i]["soilID"] == 0
             and i not in b.cells and i not in b.voids]
    rng.shuffle(order)
    for i in order:
        near = {b.basin.get(across(i, s)) for s in range(6) if across(i, s) >= 0} - {None}
        if len(near) > 1 and near & polluted:
            doc[i] = cell(STONE)
            continue
        r = rng.random()
        if near and r < plan["decoy"]:
            doc[i] = cell(rng.choice(CHANNELS), rng.randrange(6))
            b.basin[i] = min(near)
        elif not near and r < plan["decoy"] * 0.4:
            doc[i] = cell(rng.choice(CHANNELS), rng.randrange(6))
        elif r < plan["decoy"] + plan["stone"]:
            doc[i] = cell(STONE)
    # Scramble: turn the planned number of tree tiles away from their places,
    # the taps that bring them back adding up to about the level's target.
    # The bypass stays open.
    movable = [i for i in target if PERIOD[doc[i]["soilID"]] > 1 and i not in b.open]
    rng.shuffle(movable)
    goal = plan["target"] + rng.randint(0, 1)
    chosen = movable[:max(1, min(plan["tiles"], goal))]
    taps = {i: 1 for i in chosen}
    room = [i for i in chosen for _ in range(PERIOD[doc[i]["soilID"]] - 2)]
    rng.shuffle(room)
    for i in room[:max(0, goal - len(chosen))]:
        taps[i] += 1
    for i, c in taps.items():
        doc[i]["rotation"] = (target[i] - c) % 6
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


# Taps, and tiles to turn, of the first and the last level of each section.
BANDS = {1: (4, 14), 2: (7, 17), 3: (9, 20), 4: (11, 24)}
TILES = {1: (3, 6), 2: (4, 9), 3: (5, 10), 4: (6, 12)}


def plans(section):
    """The plan of every level of `section`: what it holds and how hard it is."""
    rng = random.Random(7000 + section)
    out = {}
    colours = [1, 2, 3, 4]
    lo, hi = BANDS[section]
    tlo, thi = TILES[section]
    for level in range(1, 31):
        x = (level - 1) / 29.0
        rng.shuffle(colours)
        plan = {"target": round(lo + (hi - lo) * x), "tiles": round(tlo + (thi - tlo) * x), "decoy": 0.35 + 0.5 * x, "stone": 0.15,
                "outline": rng.choice(["full", "trim", "trim", "holes"]), "moves": False, "time": False,
                "greedy": "win" if x < 0.34 else ("lose" if x > 0.6 else None),
                "small": False}
        sprouts = 1 + (x > 0.25) + (x > 0.7)
        basins = []
        if section == 1:
            if level <= 5:
                # First taps: a spring, one to three tiles and a sprout.
                plan.update(target=[1, 1, 2, 2, 3][level - 1], tiles=[1, 1, 2, 2, 3][level - 1], decoy=0.0, stone=0.0, outline="full",
                            greedy="win")
                basins = [{"sprouts": 1, "trunk": [1, 2, 2, 3, 3][level - 1] - 1, "branch": (1, 1)}]
                if level == 1:
                    basins[0]["trunk"] = 1
            else:
                basins = [{"sprouts": 1 + (level > 8), "trunk": 1 + level // 8, "branch": (1, 2 + level // 10)}]
                if level >= 8:
                    basins.append({"sprouts": 1 + (level >= 14), "trunk": 1, "branch": (1, 3)})
                if level >= 19:
                    basins[0].update(pump=colours[0], bypass=True)
                if level >= 26:
                    basins[-1].update(pump=colours[1], bypass=True)
            if level in (12, 17):
                plan.update(small=True, target=4, outline="window", decoy=0.3, tiles=3, greedy=None)
                basins = [{"sprouts": 2, "trunk": 1, "branch": (1, 2)}]
            if level == 19:
                plan.update(small=True, target=3, tiles=2, outline="window", decoy=0.25, need_bypass=True, greedy=None)
                basins = [{"sprouts": 1, "trunk": 2, "branch": (1, 2), "pump": colours[0], "bypass": True}]
        else:
            npump = 1 + (x > 0.15) if section == 2 else 1 + (x > 0.5)
            door = section == 3 and (level <= 5 or rng.random() < 0.65)
            door_pump = door and level >= 8 and rng.random() < 0.45
            if door_pump:
                npump = 1
            for k in range(npump):
                basins.append({"sprouts": 1 + (x > 0.5), "trunk": 2, "branch": (1, 3), "pump": colours[k],
                               "bypass": True, "decoy_purifier": rng.random() < 0.5})
            basins.append({"sprouts": max(1, sprouts - 1), "trunk": 1, "branch": (1, 3)})
            if npump == 1 and rng.random() < 0.4:
                basins[-1]["avoid"] = colours[-1]
            if section == 3:
                if door:
                    basins[-1]["door"] = True
                if door_pump:
                    # Polluted water through the doors, cleaned behind them.
                    basins[-1].update(pump=colours[2], behind=2)
                if level <= 5:
                    basins = basins[-1:]
                    basins[0].pop("avoid", None)
                if level == 1:
                    plan.update(small=True, target=4, tiles=2, outline="window", decoy=0.25, greedy=None)
                    basins = [{"sprouts": 1, "trunk": 1, "branch": (1, 2), "door": True}]
            if section == 4:
                wp = level <= 5 or rng.random() < 0.45
                if wp:
                    # Water purifiers where two colours must be cleaned.
                    basins[0]["purify"] = WATER_PURIFIER
                    if len(basins) < 3:
                        basins.insert(1, dict(basins[0], pump=colours[1]))
                    basins[1]["purify"] = WATER_PURIFIER
                    basins[1]["pump"] = colours[1]
                if rng.random() < 0.5:
                    basins[-1]["door"] = True
                    if not wp and rng.random() < 0.5:
                        basins[-1].update(pump=colours[2], behind=2)
                        basins = basins[:1] + basins[-1:]
                        basins[-1].pop("avoid", None)
                if level == 1:
                    plan.update(small=True, target=5, tiles=3, outline="window", decoy=0.2, greedy=None)
                    basins = [{"sprouts": 1, "trunk": 2, "branch": (1, 1), "pump": colours[0],
                               "purify": WATER_PURIFIER, "bypass": True},
                              {"sprouts": 1, "trunk": 2, "branch": (1, 1), "pump": colours[1],
                               "purify": WATER_PURIFIER, "bypass": True}]
        plan["basins"] = basins
        out[level] = plan
    # Limits: one a level at most, not on a fixed beat.
    for level, plan in out.items():
        if section == 1:
            plan["moves"] = level == 12 or level in (13, 15, 16) or (level > 19 and rng.random() < 0.35)
            plan["time"] = not plan["moves"] and (level in (17, 18) or (level > 19 and rng.random() < 0.25))
        else:
            r = rng.random()
            plan["moves"] = r < 0.4
            plan["time"] = 0.4 <= r < 0.62
            if section > 2 and level == 1:
                # A tutorial gives the player time to look at the new rule.
                plan["moves"] = plan["time"] = False
    return out


def run(*args):
    """levelcheck's output; None for a candidate too costly to measure (a
    board where effects can last from frame to frame takes the solver long
    and is turned down anyway)."""
    try:
        return subprocess.run([LEVELCHECK, *args], capture_output=True, text=True, timeout=2).stdout
    except subprocess.TimeoutExpired:
        return None


def report(path):
    out = run("report", "--csv", path)
    rows = list(csv.DictReader(io.StringIO(out))) if out else []
    return rows[0] if rows else None


def lint(path):
    out = run("lint", path)
    if out is None:
        return ["error: too costly to check"]
    return [line.split(": ", 1)[1] for line in out.splitlines() if ": " in line]


def islands(findings):
    return [int(f.split()[2]) for f in findings if f.endswith("no water can ever reach it")]


def limits(plan, r):
    n = int(r["fewest_taps"])
    turn = time = 0
    if plan["moves"]:
        most = max(6, n // 2)
        slack = most if plan["small"] else max(int(r["overshoot_need"]), round(n * 0.25) + 1)
        turn = n + min(slack, most)
    if plan["time"]:
        time = 2 * n + 10 + (25 if plan["small"] else 5 * (1 + n // 4))
    return turn, time


def miss(plan, r):
    """How far the figures are from the plan; 0 is a level as planned."""
    n = int(r["fewest_taps"])
    score = 2 * abs(n - plan["target"])
    for figure in ("pollution_matters", "water_purifier_matters", "doors_needed"):
        if r[figure] == "no":
            score += 12
    if plan["greedy"] == "win" and r["greedy_solves"] == "no":
        score += 5
    if plan["greedy"] == "lose" and r["greedy_solves"] == "yes":
        score += 5
    if plan["small"] and int(r["tiles_to_turn"]) > 4:
        score += 3
    score += max(0, abs(int(r["tiles_to_turn"]) - plan["tiles"]) - 1)
    if any(b.get("door") and b.get("pump") for b in plan["basins"]) and r["polluted_doors"] != "yes":
        score += 4
    return score


def make_level(args):
    levelcheck, outdir, section, level, tries = args
    tries = max(tries, MORE_TRIES.get("%d_%d" % (section, level), 0))
    load_tables(levelcheck)
    plan = plans(section)[level]
    rng = random.Random(section * 1000 + level)
    best = None
    tmpdir = tempfile.mkdtemp(prefix="levelgen")
    path = os.path.join(tmpdir, "lv%d_%d" % (section, level))
    for _ in range(tries):
        doc = generate(plan, rng)
        if doc is None:
            continue
        write(path, doc)
        found = lint(path)
        # Tiles no water can reach are left out: the board's outline instead.
        for c in islands(found):
            doc[c] = cell(STONE) if rng.random() < 0.3 else cell()
        if any("error" in f or "for good" in f for f in found if "island" not in f):
            continue
        write(path, doc)
        r = report(path)
        if not r or r["solvable"] != "yes" or int(r["fewest_taps"]) == 0:
            continue
        # Measured without limits: a move limit only makes doors more needed
        # and the short-sighted player lose more often.
        score = miss(plan, r)
        if best is not None and score >= best[0]:
            continue
        turn, time = limits(plan, r)
        write(path, doc, turn, time)
        if any(f.startswith("error") for f in lint(path)):
            continue
        best = (score, doc, turn, time, r)
        if score <= 1:
            break
    if os.path.exists(path):
        os.unlink(path)
    os.rmdir(tmpdir)
    if best is None:
        return (section, level, None)
    write(os.path.join(outdir, "lv%d_%d" % (section, level)), best[1], best[2], best[3])
    r = best[4]
    return (section, level, "miss", best[0], "taps", r["fewest_taps"], "target", plan["target"],
            "greedy", r["greedy_solves"], r["pollution_matters"], r["water_purifier_matters"], r["doors_needed"])


# Levels whose first candidates left a rule that does not matter: they are
# given more candidates (the same first ones, then more).
MORE_TRIES = {name: 150 for name in ("2_26", "3_16", "3_18", "3_22", "3_24", "3_26", "3_30", "4_1", "4_5",
                                     "4_24", "4_26", "4_27", "4_28", "4_29")}

# Levels drawn by hand and kept as they are unless named with --only: the
# first level is the one the end-to-end and browser tests play tap by tap.
KEPT = {"1_1"}


def main():
    levelcheck, outdir = sys.argv[1], sys.argv[2]
    jobs = 4
    only = None
    tries = 45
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
            if ("%d_%d" % (s, n) in only if only is not None else "%d_%d" % (s, n) not in KEPT)]
    with multiprocessing.Pool(jobs) as pool:
        for r in pool.imap_unordered(make_level, todo):
            print(*r, flush=True)


if __name__ == "__main__":
    main()
