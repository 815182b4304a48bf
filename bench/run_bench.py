#!/usr/bin/env python3
"""The one benchmark table: every figure with its target and whether it holds.

    bench/run_bench.py [--build DIR] [--out FILE] [--quick] [zv_bench options, e.g. --benchmark_filter=RE]

Runs the Google Benchmark binary (zv_bench, all of bench/*.cpp) once with JSON output, measures whole
`zorvanta` processes (a headless race per level, its start-up and peak memory, and the desktop's frame
times and its start under a virtual display), prints one table and writes the same rows to FILE (default
<build>/../bench.json, i.e. build/bench.json): {"figures": [{"name", "value", "unit", "target", "holds"}
(plus "note" where a row needs one, and "wall" or "cpu": the figure on the other clock)], "load_average_start",
"load_average_end": the machine's load (1, 5 and 15 min) around the run, "cores": the cores it ran on}.
A time is CPU time where the figure allows (whole processes: user + system; benchmarks: the thread's),
so that what the code costs reads the same on a busy machine; the wall figure stands beside it.
The challenge table of bench/challenge.py (mean place and win rate by mode, level and skill) is printed
after the figures and written under "challenge".

A figure is one line of FIGURES below: where its value comes from, its unit, its target. A figure whose
source is missing (a benchmark not built, no virtual display) is still listed, with holds false and the
reason in its note.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import challenge

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

RACE_LEVELS = range(6)
RACE_RUNS = 7          # whole race processes per level (the median counts)
STARTUP_RUNS = 15      # level 0 processes for the start-up and memory figures


class Missing(Exception):
    """A figure's source is not there; the message says what is missing."""


# ----------------------------------------------------------------------------- Google Benchmark

def run_google_benchmark(build, quick, extra):
    exe = os.path.join(build, "zv_bench")
    if not os.access(exe, os.X_OK):
        return {}, f"no {exe}"
    out = os.path.join(build, "bench-gbench.json")
    cmd = [exe, "--benchmark_format=console", f"--benchmark_out={out}", "--benchmark_out_format=json",
           "--benchmark_enable_random_interleaving=true"]
    if quick:
        cmd.append("--benchmark_min_time=0.05")
    cmd += extra  # e.g. --benchmark_filter=...: the rows of benchmarks left out then read "missing"
    print("bench: " + " ".join(cmd), file=sys.stderr)
    proc = subprocess.run(cmd, stdout=sys.stderr, stderr=subprocess.STDOUT)
    if proc.returncode != 0 or not os.path.exists(out):
        return {}, f"zv_bench failed (exit {proc.returncode})"
    with open(out) as f:
        data = json.load(f)
    # A benchmark that runs several times (Repetitions in its definition) counts by its median; the
    # others by their one run.
    runs, medians = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type", "iteration") == "iteration":
            runs[b.get("run_name", b["name"])] = b
        elif b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
    runs.update(medians)
    return runs, ""


class GBench:
    def __init__(self, runs, why):
        self.runs, self.why = runs, why

    def find(self, name):
        """The run called `name`, or `name/...` (Google Benchmark appends fixed iteration counts)."""
        if self.why:
            raise Missing(self.why)
        for full, run in self.runs.items():
            if full == name or full.startswith(name + "/"):
                return run
        raise Missing(f"missing: no benchmark {name} in zv_bench")

    def time(self, name, unit, clock="cpu_time"):
        """The benchmark's time per iteration: its thread's CPU time (what the code costs, however busy
        the machine), or with clock="real_time" the wall time."""
        run = self.find(name)
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        return run[clock] * scale[run.get("time_unit", "ns")] / scale[unit]

    def wall(self, name, unit):
        return self.time(name, unit, "real_time")

    def counter(self, name, counter):
        run = self.find(name)
        if counter not in run:
            raise Missing(f"missing: no counter {counter} on {name}")
        return run[counter]


# ----------------------------------------------------------------------------- whole processes

def race_command(exe, level, data_dir):
    return [exe, "race", "--type", "race", "--level", str(level), "--car", "0", "--seed", "1", "--json",
            "--data-dir", data_dir]


def run_process(cmd):
    """(wall seconds, CPU seconds (user + system), peak resident MB, parsed JSON stdout, monotonic time at
    the spawn)."""
    spawned = time.monotonic()
    t0 = time.perf_counter()
    with tempfile.TemporaryFile() as log:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=log)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - t0
        log.seek(0)
        said = re.search(rb"race: peak memory ([0-9.]+) MB", log.read())
    if status != 0:
        raise Missing(f"{' '.join(cmd[:4])} ... failed (status {status})")
    # The race's own figure (its VmHWM, in its log); wait4's ru_maxrss would count this Python
    # process's image, which the child had until it ran the game.
    peak = float(said.group(1)) if said else usage.ru_maxrss / 1024.0
    return wall, usage.ru_utime + usage.ru_stime, peak, json.loads(out), spawned


class RaceProcesses:
    """Whole `zorvanta race` processes on one data dir that has raced before (the usual case: the
    store exists; a first race on a new data dir also creates it)."""

    def __init__(self, build, quick):
        self.exe = os.path.join(build, "zorvanta")
        self.runs = 2 if quick else RACE_RUNS
        self.startup_runs = 3 if quick else STARTUP_RUNS
        self.cache = {}
        self.dir = None

    def data_dir(self):
        if not os.access(self.exe, os.X_OK):
            raise Missing(f"no {self.exe}")
        if self.dir is None:
            self.dir = tempfile.mkdtemp(prefix="zv-bench-race-")
            run_process(race_command(self.exe, 0, self.dir))  # the store made, the files cached
        return self.dir

    def level(self, level):
        if level not in self.cache:
            d = self.data_dir()
            run_process(race_command(self.exe, level, d))  # this level's track file read once
            walls, cpus = [], []
            game = 0.0
            for _ in range(self.runs):
                wall, cpu, _, out, _ = run_process(race_command(self.exe, level, d))
                walls.append(wall)
                cpus.append(cpu)
                game = out["sim"]["game_seconds"]
            self.cache[level] = (statistics.median(walls), statistics.median(cpus), game)
        return self.cache[level]

    def realtime(self, level):
        """Game seconds per CPU second of the whole process: what the code costs, whatever else the
        machine runs meanwhile."""
        _, cpu, game = self.level(level)
        return game / cpu

    def realtime_wall(self, level):
        wall, _, game = self.level(level)
        return game / wall

    def startup(self):
        if "startup" not in self.cache:
            d = self.data_dir()
            starts, cpus, peaks = [], [], []
            for _ in range(self.startup_runs):
                _, _, peak, out, spawned = run_process(race_command(self.exe, 0, d))
                clock = out["sim"].get("first_frame_wall_clock_s")
                cpu = out["sim"].get("first_frame_cpu_s")
                if not clock or cpu is None:
                    raise Missing("missing: the race output has no sim.first_frame_wall_clock_s or "
                                  "sim.first_frame_cpu_s")
                starts.append((clock - spawned) * 1000.0)
                cpus.append(cpu * 1000.0)
                peaks.append(peak)
            self.cache["startup"] = (statistics.median(cpus), max(peaks), statistics.median(starts))
        return self.cache["startup"]

    def close(self):
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)


class DesktopFrames:
    """`zorvanta --bench-frames 300 --json` in a virtual display of `size`, at quality `tier` (ZV_GRAPHICS),
    on the two measuring cores."""

    def __init__(self, build, size="1280x720", tier="auto"):
        self.exe = os.path.join(build, "zorvanta")
        self.size = size
        self.tier = tier
        self.result = None

    def get(self):
        if self.result is None:
            self.result = self.measure()
        if isinstance(self.result, Missing):
            raise self.result
        return self.result

    def measure(self):
        if not shutil.which("xvfb-run"):
            return Missing("no xvfb-run: the desktop frames need a (virtual) display")
        if not os.access(self.exe, os.X_OK):
            return Missing(f"no {self.exe}")
        d = tempfile.mkdtemp(prefix="zv-bench-frames-")
        cmd = ["xvfb-run", "-a", "-s", f"-screen 0 {self.size}x24", self.exe, "--bench-frames", "300", "--json",
               "--size", self.size, "--data-dir", d]
        if shutil.which("taskset"):
            cmd = ["taskset", "-c", "0,1"] + cmd
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", ZV_GRAPHICS=self.tier)
        print("bench: " + " ".join(cmd), file=sys.stderr)
        try:
            proc = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=180)
        except subprocess.TimeoutExpired:
            return Missing("the desktop frame run did not end within 3 minutes")
        finally:
            shutil.rmtree(d, ignore_errors=True)
        lines = [l for l in proc.stdout.splitlines() if l.startswith("{")]
        if proc.returncode != 0 or not lines:
            tail = (proc.stderr.strip().splitlines() or ["no output"])[-1]
            return Missing(f"the desktop frame run failed: {tail}")
        return json.loads(lines[-1])


WINDOW_STARTS = 6  # window processes; the first bakes the glyph atlas, the others read its cache
FIRST_FRAME = re.compile(r"first frame on screen at steady clock ([0-9.]+) s, after ([0-9.]+) s of CPU")


def window_starts(exe, runs):
    """Inside a (virtual) display: starts the window `runs` times on one fresh data dir and cache, each
    until its first painted frame is on screen (a screenshot at 0.05 s of game time, then it quits). Prints JSON: the
    spawn to that frame in wall ms and the CPU ms it took, run by run."""
    root = tempfile.mkdtemp(prefix="zv-bench-window-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_CACHE_HOME=os.path.join(root, "cache"))
    walls, cpus = [], []
    try:
        for _ in range(runs):
            spawned = time.monotonic()
            p = subprocess.run([exe, "--screenshot", os.path.join(root, "shot.png"), "--after", "0.05",
                                "--data-dir", os.path.join(root, "data")], env=env, capture_output=True,
                               text=True, timeout=120)
            m = FIRST_FRAME.search(p.stderr)
            if p.returncode != 0 or not m:
                tail = (p.stderr.strip().splitlines() or ["no output"])[-1]
                print(json.dumps({"error": f"exit {p.returncode}: {tail}"}))
                return 1
            walls.append((float(m.group(1)) - spawned) * 1000.0)
            cpus.append(float(m.group(2)) * 1000.0)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(json.dumps({"wall_ms": walls, "cpu_ms": cpus}))
    return 0


class WindowStart:
    """The window's start to its first painted frame, under xvfb-run on the two measuring cores."""

    def __init__(self, build):
        self.exe = os.path.join(build, "zorvanta")
        self.result = None

    def get(self):
        if self.result is None:
            self.result = self.measure()
        if isinstance(self.result, Missing):
            raise self.result
        return self.result

    def measure(self):
        if not shutil.which("xvfb-run"):
            return Missing("no xvfb-run: the window's start needs a (virtual) display")
        if not os.access(self.exe, os.X_OK):
            return Missing(f"no {self.exe}")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", sys.executable, os.path.abspath(__file__),
               "--window-starts", self.exe, str(WINDOW_STARTS)]
        if shutil.which("taskset"):
            cmd = ["taskset", "-c", "0,1"] + cmd
        print("bench: " + " ".join(cmd), file=sys.stderr)
        try:
            proc = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            return Missing("the window starts did not end within 10 minutes")
        lines = [l for l in proc.stdout.splitlines() if l.startswith("{")]
        if not lines:
            return Missing(f"the window starts failed: {(proc.stderr.strip().splitlines() or ['no output'])[-1]}")
        got = json.loads(lines[-1])
        if "error" in got:
            return Missing(f"the window starts failed: {got['error']}")
        return got


# ----------------------------------------------------------------------------- the table

def build_figures(g, races, frames, window):
    """(name, unit, (target text, holds(value)), value function, note[, ("wall" or "cpu", function)])

    A value is CPU time where the figure is a time (user + system of a whole process, or the benchmark
    thread's), so a busy machine does not move it much; the wall figure stands beside it."""
    at_most = lambda limit: (f"<= {limit:g}", lambda v: v <= limit)
    at_least = lambda limit: (f">= {limit:g}", lambda v: v >= limit)

    # The game's own cost per car and frame: the frame less Box2D's step (the library's own growth with
    # the field is accepted; the game's code must stay flat).
    step = lambda n: g.counter(f"BM_ManyCarsFrame/{n}", "box2d_step_us_per_car")
    per = lambda n, clock="cpu_time": g.time(f"BM_ManyCarsFrame/{n}", "us", clock) / n
    own = lambda n, clock="cpu_time": per(n, clock) - step(n)

    def cars_note():
        text = "the game's own cost per car (frame less Box2D's step) at 1,000 cars over that at 20"
        try:
            return (f"{text}: {own(20):.2f} and {own(1000):.2f} us; whole frame {per(20):.2f} and "
                    f"{per(1000):.2f} us per car, of which Box2D's step {step(20):.2f} and {step(1000):.2f} us")
        except Missing:
            return text

    figures = [
        ("engine_frame_1000_objects_x3_components", "us", at_most(10),
         lambda: g.time("BM_EngineFrame1000Objects", "us"), "", ("wall", lambda: g.wall("BM_EngineFrame1000Objects", "us"))),
    ]
    for level in RACE_LEVELS:
        limit = 1200 if level == 0 else 1000
        figures.append((f"race_process_level_{level}_x_realtime", "x", at_least(limit),
                        lambda level=level: races.realtime(level),
                        "whole `zorvanta race --type race` process, data dir raced before; game s / CPU s",
                        ("wall", lambda level=level: races.realtime_wall(level))))
    figures += [
        ("race_process_min_over_levels_x_realtime", "x", at_least(1000),
         lambda: min(races.realtime(l) for l in RACE_LEVELS), "the slowest of levels 0..5",
         ("wall", lambda: min(races.realtime_wall(l) for l in RACE_LEVELS))),
        ("cars_1000_frame", "ms", at_most(3),
         lambda: g.time("BM_ManyCarsFrame/1000", "ms"), "one 60 Hz frame of 1,000 AI cars (BM_ManyCarsFrame/1000)",
         ("wall", lambda: g.wall("BM_ManyCarsFrame/1000", "ms"))),
        ("cars_per_car_1000_vs_20", "ratio", at_most(1.3), lambda: own(1000) / own(20), cars_note,
         ("wall", lambda: (per(1000, "real_time") - step(1000)) / (per(20, "real_time") - step(20)))),
        ("headless_startup_to_first_frame", "ms", at_most(20), lambda: races.startup()[0],
         "CPU time of `zorvanta race` from its start to the end of its first simulated frame, median; "
         "wall: from the spawn", ("wall", lambda: races.startup()[2])),
        ("headless_peak_memory", "MB", at_most(16), lambda: races.startup()[1],
         "peak resident set of a whole `zorvanta race` process (its own VmHWM, from its log)"),
        ("menu_interactive_returning_player", "ms", at_most(100),
         lambda: g.time("BM_BootToMenuReturningPlayer", "ms"), "boot to a menu that takes taps, beyond authored waits",
         ("wall", lambda: g.wall("BM_BootToMenuReturningPlayer", "ms"))),
        ("menu_interactive_first_run", "ms", at_most(100),
         lambda: g.time("BM_BootToMenuFirstRun", "ms"), "the same with the first-run and consent taps",
         ("wall", lambda: g.wall("BM_BootToMenuFirstRun", "ms"))),
        ("window_first_frame", "ms", at_most(400), lambda: statistics.median(window.get()["wall_ms"][1:]),
         "spawn of `zorvanta` to its first painted frame on screen (boot), 1280x720 under xvfb-run on two "
         "cores, median of the starts after the first (which bakes the glyph atlas into the cache); CPU: "
         "the process's CPU time by then",
         ("cpu", lambda: statistics.median(window.get()["cpu_ms"][1:]))),
    ]
    # The race frame at both window sizes and both quality tiers. The low tier is what a software renderer
    # gets and holds the frame budget; the high tier is a GPU's, here forced onto the same two software
    # cores, where it only has to stay playable.
    for (size, tier), run in frames.items():
        limit = {("1280x720", "low"): 12, ("1920x1080", "low"): 16.7}.get((size, tier), 33.3)
        figures.append((f"desktop_frame_median_{size}_{tier}", "ms", at_most(limit),
                        lambda run=run: run.get()["median_frame_ms"],
                        f"`ZV_GRAPHICS={tier} zorvanta --bench-frames 300 --size {size}` under xvfb-run, "
                        "measured on two cores (taskset -c 0,1)"))
    figures.append(("desktop_peak_memory", "MB", at_most(200),
                    lambda: frames[("1280x720", "low")].get()["peak_memory_mb"],
                    "the 1280x720 low-tier run's peak memory, measured on two cores"))
    return figures


def rows_of(figures):
    rows = []
    for name, unit, (target, holds), value, note, *beside in figures:
        row = {"name": name, "value": None, "unit": unit, "target": target, "holds": False}
        if callable(note):
            note = note()
        try:
            v = value()
            row["value"] = round(v, 3 if abs(v) < 100 else 1)
            row["holds"] = bool(holds(v))
            for label, other in beside:  # the figure on the other clock, e.g. ("wall", ...)
                w = other()
                row[label] = round(w, 3 if abs(w) < 100 else 1)
        except Missing as e:
            note = str(e)
        except Exception as e:  # a figure that cannot be had is a row that does not hold, not a crash
            note = f"missing: {type(e).__name__}: {e}"
        if note:
            row["note"] = note
        rows.append(row)
    return rows


def print_table(rows):
    head = ("name", "value", "unit", "target", "holds", "beside")
    beside = lambda r: " ".join(f"{k} {r[k]:g}" for k in ("wall", "cpu") if k in r)
    cells = [[r["name"], "-" if r["value"] is None else f"{r['value']:g}", r["unit"], r["target"],
              "yes" if r["holds"] else "NO", beside(r)] for r in rows]
    widths = [max(len(h), *(len(c[i]) for c in cells)) for i, h in enumerate(head)]
    line = lambda c: "  ".join(s.ljust(w) if i in (0, 2, 3) else s.rjust(w) for i, (s, w) in
                               enumerate(zip(c, widths)))
    print(line(head))
    print("  ".join("-" * w for w in widths))
    for r, c in zip(rows, cells):
        print(line(c) + (f"   ({r['note']})" if not r["holds"] and r.get("note") else ""))
    held = sum(r["holds"] for r in rows)
    print(f"\n{held} of {len(rows)} targets hold")


def machine_load():
    one, five, fifteen = os.getloadavg()
    return {"1min": round(one, 2), "5min": round(five, 2), "15min": round(fifteen, 2)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=None)
    ap.add_argument("--quick", action="store_true", help="fewer runs, for trying the script")
    ap.add_argument("--window-starts", nargs=2, metavar=("EXE", "RUNS"), help=argparse.SUPPRESS)
    a, extra = ap.parse_known_args()
    if a.window_starts:  # the inside of the window start figure, run under xvfb-run
        return window_starts(a.window_starts[0], int(a.window_starts[1]))
    out = a.out or os.path.join(os.path.dirname(os.path.abspath(a.build)), "bench.json")

    load_before = machine_load()
    runs, why = run_google_benchmark(a.build, a.quick, extra)
    races = RaceProcesses(a.build, a.quick)
    try:
        frames = {(size, tier): DesktopFrames(a.build, size, tier)
                  for size in ("1280x720", "1920x1080") for tier in ("low", "high")}
        rows = rows_of(build_figures(GBench(runs, why), races, frames, WindowStart(a.build)))
    finally:
        races.close()
    load_after = machine_load()
    print_table(rows)
    cores = len(os.sched_getaffinity(0))
    print(f"ran at a load of {load_before['1min']:g} (1 min) at the start and {load_after['1min']:g} at the "
          f"end, on {cores} of the machine's {os.cpu_count()} cores")
    try:
        table = challenge.challenge_table(os.path.join(a.build, "zorvanta"), jobs=2 if a.quick else None)
        challenge.print_table(table)
    except Exception as e:  # the figures still land
        table = {"error": f"{type(e).__name__}: {e}"}
        print(f"bench: no challenge table: {table['error']}", file=sys.stderr)
    with open(out, "w") as f:
        json.dump({"load_average_start": load_before, "load_average_end": load_after, "cores": cores,
                   "machine_cores": os.cpu_count(), "figures": rows, "challenge": table}, f, indent=1)
        f.write("\n")
    print(f"bench: wrote {out}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
