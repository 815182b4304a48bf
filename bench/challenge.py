"""The challenge table: how a player of each skill fares, level by level, in every mode.

    python3 bench/challenge.py [--build DIR]      (./dev bench runs it after the figures)

Races `zorvanta race --skill S` with the first car over five seeds for every mode, level and skill
(1, 0.85, 0.7) and reports the mean place among those who finished (a car that did not finish counts
as sixth) and the share of races won (Race: first across the line; the other modes: the race's
outcome "won"). Level 1 should be won at every skill, level 6 only at the top.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

MODES = ("race", "time", "checkpoint", "championship")
LEVELS = range(6)
SKILLS = ("1", "0.85", "0.7")
SEEDS = range(1, 6)
NOT_FINISHED = 6


def _race(exe, root, mode, level, skill, seed):
    data = os.path.join(root, f"{mode}-{level}-{skill}-{seed}")
    cmd = [exe, "race", "--type", mode, "--level", str(level), "--car", "0", "--seed", str(seed),
           "--skill", skill, "--json", "--data-dir", data]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd[1:9])} failed: {(p.stderr.strip().splitlines() or [''])[-1]}")
    return json.loads(p.stdout.strip().splitlines()[-1])


def challenge_table(exe, jobs=None):
    """{mode: {"L1": {skill: {"mean_place", "win_rate"}}}} over SEEDS."""
    jobs = jobs or max(1, (os.cpu_count() or 2) - 1)
    with tempfile.TemporaryDirectory(prefix="zv-challenge-") as root, \
            concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = {(m, lv, sk, sd): pool.submit(_race, exe, root, m, lv, sk, sd)
                for m in MODES for lv in LEVELS for sk in SKILLS for sd in SEEDS}
        table = {}
        for m in MODES:
            for lv in LEVELS:
                for sk in SKILLS:
                    rs = [runs[(m, lv, sk, sd)].result() for sd in SEEDS]
                    places = [r.get("place") or NOT_FINISHED for r in rs]
                    won = [(r.get("place") == 1) if m == "race" else (r.get("outcome") == "won") for r in rs]
                    table.setdefault(m, {}).setdefault(f"L{lv + 1}", {})[sk] = {
                        "mean_place": round(sum(places) / len(places), 2),
                        "win_rate": round(sum(won) / len(won), 2)}
    return table


def print_table(table):
    print("\nchallenge: mean place / win rate of the first car over five seeds, by skill")
    print("mode          level  " + "  ".join(f"skill {s:<5}" for s in SKILLS))
    for m, levels in table.items():
        for lv, by_skill in levels.items():
            cells = "  ".join(f"{c['mean_place']:4.1f} / {c['win_rate']:3.0%}" for c in by_skill.values())
            print(f"{m:<13} {lv:<6} {cells}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                    "build", "release"))
    a = ap.parse_args()
    table = challenge_table(os.path.join(a.build, "zorvanta"))
    print_table(table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
