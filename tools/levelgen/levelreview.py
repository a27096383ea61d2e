#!/usr/bin/env python3
"""Reviews Tarnwell's levels the way a player would meet them.

For every level it asks `levelcheck solve` for the fewest taps, replays them
with `levelcheck simulate` to see where the water runs in the solved board,
and then measures what the player has to think about:

- used: cells holding something other than a stone (33 is the whole board)
- stones: cells filled with stones
- min: the fewest taps; turn: how many tiles must turn at all
- path / tap: tappable tiles carrying water in the solution / all of them
- decoys: tappable tiles off the solution's water; near: decoys touching it,
  the ones that tempt a wrong route
- alt: tiles of the solution with another turn that solves the board too
  (a rough measure of how far from unique the answer is)

and flags:

- F  forced: nearly every tile lies on the one path and nothing tempts
- S  small: a later level (section 2 on, or 1-15 on) with under 24 used cells
- T  stone filler: more than 8 stones
- D  difficulty drop: fewest taps more than 2 below the level before

    levelreview.py LEVELCHECK LEVELDIR [S_N ...] [--json]
"""

import json
import multiprocessing
import os
import subprocess
import sys
import tempfile

# The board's geometry and the templates' openings, as the generator has them.
from levelgen import CELLS, OPENINGS, UNUSED, across, period

LEVELCHECK = None


def tappable(c):
    """A channel, door or sprout: something a tap turns."""
    t = c.get("soilID", 0)
    return (2 <= t <= 11) or t == 14 or (t == 1 and c.get("isEnd") is True)


def run(*args):
    return subprocess.run([LEVELCHECK, *args], capture_output=True, text=True).stdout


def simulate(path, taps=(), frames=4):
    argv = ["simulate", path, "--frames", str(frames)]
    for t in taps:
        argv += ["--turn", str(t)]
    return json.loads(run(*argv))


def write_doc(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f)


def review(args):
    """The measures for one level file."""
    path, name = args
    with open(path) as f:
        doc = json.load(f)
    cells = doc["soilList"]
    r = json.loads(run("solve", path).splitlines()[0])
    row = {"level": name, "min": r.get("minTaps", -1), "moves": r.get("moveLimit", 0),
           "time": r.get("timeLimit", 0), "solvable": r.get("solvable", False)}
    live = [i for i in range(CELLS) if i not in UNUSED and cells[i].get("soilID", 0) != 0]
    row["stones"] = sum(1 for i in live if cells[i]["soilID"] == 13)
    row["used"] = len(live) - row["stones"]
    taps = r.get("taps", [])
    row["turn"] = len(set(taps))
    tap_cells = [i for i in live if tappable(cells[i])]
    if not row["solvable"]:
        row.update(path=0, tap=len(tap_cells), decoys=0, near=0, alt=0, flags="?")
        return row
    solved = simulate(path, taps)["cells"]
    wet = {c["cell"] for c in solved if c["hasWater"]}
    on_path = [i for i in tap_cells if i in wet]
    decoys = [i for i in tap_cells if i not in wet]
    near = [i for i in decoys if any(across(i, s) in wet for s in range(6))]
    row["path"] = len(on_path)
    row["tap"] = len(tap_cells)
    row["decoys"] = len(decoys)
    row["near"] = len(near)
    # Start from the solved board and try every other turn of each tile on
    # the path; a turn that still solves means that tile's answer is not forced.
    final = json.loads(json.dumps(doc))
    for i in range(CELLS):
        if i not in UNUSED and cells[i].get("soilID", 0) != 0:
            final["soilList"][i]["rotation"] = (cells[i]["rotation"] + taps.count(i)) % 6
    tmp = tempfile.NamedTemporaryFile("w", suffix=name, delete=False)
    tmp.close()
    alt = 0
    for i in on_path:
        p = period(cells[i]["soilID"])
        base = final["soilList"][i]["rotation"]
        for k in range(1, p):
            trial = json.loads(json.dumps(final))
            trial["soilList"][i]["rotation"] = (base + k) % 6
            write_doc(tmp.name, trial)
            if simulate(tmp.name)["solved"]:
                alt += 1
                break
    os.unlink(tmp.name)
    row["alt"] = alt
    return row


def flag(rows):
    """Adds the flags; rows are in section and level order."""
    prev = {}
    for row in rows:
        s, n = map(int, row["level"].split("_"))
        f = ""
        if row["tap"] and row["path"] / row["tap"] >= 0.85 and row["near"] <= 1 and n > 1:
            f += "F"
        if (s >= 2 or n >= 15) and row["used"] < 24:
            f += "S"
        if row["stones"] > 8:
            f += "T"
        if s in prev and row["min"] < prev[s] - 2:
            f += "D"
        prev[s] = row["min"]
        row["flags"] = f
    return rows


def main():
    global LEVELCHECK
    argv = sys.argv[1:]
    as_json = "--json" in argv
    argv = [a for a in argv if a != "--json"]
    LEVELCHECK, leveldir = argv[0], argv[1]
    names = argv[2:] or ["%d_%d" % (s, n) for s in range(1, 5) for n in range(1, 31)]
    todo = [(os.path.join(leveldir, "lv" + n), n) for n in names]
    with multiprocessing.Pool(os.cpu_count() or 1) as pool:
        rows = pool.map(review, todo)
    rows = flag(rows)
    if as_json:
        print(json.dumps(rows))
        return
    cols = ["level", "used", "stones", "min", "turn", "path", "tap", "decoys", "near", "alt",
            "moves", "time", "flags"]
    print(" ".join("%6s" % c for c in cols))
    for row in rows:
        print(" ".join("%6s" % row.get(c, "") for c in cols))


if __name__ == "__main__":
    main()
