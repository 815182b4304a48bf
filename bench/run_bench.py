#!/usr/bin/env python3
"""The one benchmark table: every figure with its target and whether it holds.

    bench/run_bench.py [--build DIR] [--out FILE] [--quick] [zv_bench options, e.g. --benchmark_filter=RE]

Runs the Google Benchmark binary (zv_bench, all of bench/*.cpp) once with JSON output, measures whole
`zorvanta` processes (a headless race per level, its start-up and peak memory, and the desktop's frame
times under a virtual display), times the page's race in headless Chromium (web/bench-page.js, on two
cores and on all), prints one table and writes the same rows to FILE (default
<build>/../bench.json, i.e. build/bench.json) as a JSON list of {"name", "value", "unit", "target", "holds"}
(plus "note" where a row needs one).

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

    def time(self, name, unit):
        run = self.find(name)
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        return run["real_time"] * scale[run.get("time_unit", "ns")] / scale[unit]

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
    """(wall seconds, peak resident MB, parsed JSON stdout, monotonic time at the spawn)."""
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
    return wall, peak, json.loads(out), spawned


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
            walls = []
            game = 0.0
            for _ in range(self.runs):
                wall, _, out, _ = run_process(race_command(self.exe, level, d))
                walls.append(wall)
                game = out["sim"]["game_seconds"]
            self.cache[level] = (statistics.median(walls), game)
        return self.cache[level]

    def realtime(self, level):
        wall, game = self.level(level)
        return game / wall

    def startup(self):
        if "startup" not in self.cache:
            d = self.data_dir()
            starts, peaks = [], []
            for _ in range(self.startup_runs):
                _, peak, out, spawned = run_process(race_command(self.exe, 0, d))
                clock = out["sim"].get("first_frame_wall_clock_s")
                if not clock:
                    raise Missing("missing: the race output has no sim.first_frame_wall_clock_s")
                starts.append((clock - spawned) * 1000.0)
                peaks.append(peak)
            self.cache["startup"] = (statistics.median(starts), max(peaks))
        return self.cache["startup"]

    def close(self):
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)


class DesktopFrames:
    """`zorvanta --bench-frames 300 --json` in a virtual display, on the two measuring cores."""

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
            return Missing("no xvfb-run: the desktop frames need a (virtual) display")
        if not os.access(self.exe, os.X_OK):
            return Missing(f"no {self.exe}")
        d = tempfile.mkdtemp(prefix="zv-bench-frames-")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self.exe, "--bench-frames", "300", "--json",
               "--data-dir", d]
        if shutil.which("taskset"):
            cmd = ["taskset", "-c", "0,1"] + cmd
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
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


class PageFrames:
    """The page's race in headless Chromium, `?bench-frames=600` at 844x390, pixel ratio 3 (web/bench-page.js):
    on the two measuring cores (under their lock) or on all of them."""

    FRAMES = 600

    def __init__(self, two_cores):
        self.two_cores = two_cores
        self.result = None

    def get(self):
        if self.result is None:
            self.result = self.measure()
        if isinstance(self.result, Missing):
            raise self.result
        return self.result

    def measure(self):
        web = os.path.join(ROOT, "build", "web")
        if not os.path.exists(os.path.join(web, "files.json")):
            return Missing("no build/web (./dev web builds the page)")
        if not shutil.which("chromium") or not os.path.isdir(os.path.join(ROOT, "node_modules", "puppeteer-core")):
            return Missing("no chromium or puppeteer-core for the page's frames")
        cmd = ["node", os.path.join(ROOT, "web", "bench-page.js"), "--dir", web, "--frames", str(self.FRAMES),
               "--size", "844x390", "--ratio", "3", "--json"]
        if self.two_cores:
            if not shutil.which("taskset") or not shutil.which("flock"):
                return Missing("no taskset or flock for the two measuring cores")
            cmd = ["flock", "/tmp/zv-cores01.lock", "taskset", "-c", "0,1"] + cmd
        print("bench: " + " ".join(cmd), file=sys.stderr)
        try:
            proc = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            return Missing("the page's frame run did not end within 10 minutes")
        lines = [l for l in proc.stdout.splitlines() if l.startswith("{")]
        if proc.returncode != 0 or not lines:
            tail = (proc.stderr.strip().splitlines() or ["no output"])[-1]
            return Missing(f"the page's frame run failed: {tail}")
        return json.loads(lines[-1])

    def median(self):
        b = self.get()
        if b.get("game_speed", 0) < 0.95:
            raise Missing(f"the race ran in slow motion ({b['game_speed']} of its speed)")
        return b["median_frame_ms"]

    def note(self):
        where = "two cores (taskset -c 0,1)" if self.two_cores else "all cores"
        text = f"the page's `?bench-frames={self.FRAMES}` race at 844x390, pixel ratio 3, headless Chromium, {where}"
        if isinstance(self.result, dict):
            b = self.result
            s = b["render_scale"]
            text += (f": p99 {b['p99_frame_ms']} ms, game speed {b['game_speed']}, settled at pixel ratio "
                     f"{s['pixel_ratio']} with the 3D view at {s['world']}, canvas {b['canvas']['width']}x"
                     f"{b['canvas']['height']}")
        return text


# ----------------------------------------------------------------------------- the table

def build_figures(g, races, frames, pages=(None, None)):
    """(name, unit, target text, holds(value), value function, note)"""
    at_most = lambda limit: (f"<= {limit:g}", lambda v: v <= limit)
    at_least = lambda limit: (f">= {limit:g}", lambda v: v >= limit)

    def cars_ratio():
        per1000 = g.time("BM_ManyCarsFrame/1000", "us") / 1000.0
        per20 = g.time("BM_ManyCarsFrame/20", "us") / 20.0
        return per1000 / per20

    def cars_note():
        # What of the cost per car is Box2D's own step, which the game cannot change.
        text = "cost per car of 1,000 cars over that of 20 (BM_ManyCarsFrame/1000 and /20)"
        step = lambda n: g.counter(f"BM_ManyCarsFrame/{n}", "box2d_step_us_per_car")
        per = lambda n: g.time(f"BM_ManyCarsFrame/{n}", "us") / n
        try:
            return (f"{text}: {per(20):.2f} and {per(1000):.2f} us, "
                    f"of which Box2D's step {step(20):.2f} and {step(1000):.2f} us")
        except Missing:
            return text

    figures = [
        ("engine_frame_1000_objects_x3_components", "us", at_most(10),
         lambda: g.time("BM_EngineFrame1000Objects", "us"), ""),
    ]
    for level in RACE_LEVELS:
        limit = 1200 if level == 0 else 1000
        figures.append((f"race_process_level_{level}_x_realtime", "x", at_least(limit),
                        lambda level=level: races.realtime(level),
                        "whole `zorvanta race --type race` process, data dir raced before; game s / wall s"))
    figures += [
        ("race_process_min_over_levels_x_realtime", "x", at_least(1000),
         lambda: min(races.realtime(l) for l in RACE_LEVELS), "the slowest of levels 0..5"),
        ("cars_1000_frame", "ms", at_most(3),
         lambda: g.time("BM_ManyCarsFrame/1000", "ms"), "one 60 Hz frame of 1,000 AI cars (BM_ManyCarsFrame/1000)"),
        ("cars_per_car_1000_vs_20", "ratio", at_most(1.3), cars_ratio, cars_note),
        ("headless_startup_to_first_frame", "ms", at_most(20), lambda: races.startup()[0],
         "spawn of `zorvanta race` to the end of its first simulated frame, median"),
        ("headless_peak_memory", "MB", at_most(16), lambda: races.startup()[1],
         "peak resident set of a whole `zorvanta race` process (its own VmHWM, from its log)"),
        ("menu_interactive_returning_player", "ms", at_most(100),
         lambda: g.time("BM_BootToMenuReturningPlayer", "ms"), "boot to a menu that takes taps, beyond authored waits"),
        ("menu_interactive_first_run", "ms", at_most(100),
         lambda: g.time("BM_BootToMenuFirstRun", "ms"), "the same with the first-run and consent taps"),
        ("desktop_frame_median", "ms", at_most(16.7), lambda: frames.get()["median_frame_ms"],
         "`zorvanta --bench-frames 300`, 1280x720 under xvfb-run, measured on two cores (taskset -c 0,1)"),
        ("desktop_peak_memory", "MB", at_most(200), lambda: frames.get()["peak_memory_mb"],
         "the same run's peak memory, measured on two cores"),
    ]
    two, every = pages
    if two and every:
        # The note is read after the value, so it tells where the scale settled.
        figures += [
            ("page_frame_median_2_cores", "ms", at_most(33), two.median, two.note),
            ("page_frame_median_all_cores", "ms", at_most(16.7), every.median, every.note),
        ]
    return figures


def rows_of(figures):
    rows = []
    for name, unit, (target, holds), value, note in figures:
        row = {"name": name, "value": None, "unit": unit, "target": target, "holds": False}
        try:
            v = value()
            row["value"] = round(v, 3 if abs(v) < 100 else 1)
            row["holds"] = bool(holds(v))
            if callable(note):
                note = note()
        except Missing as e:
            note = str(e)
        except Exception as e:  # a figure that cannot be had is a row that does not hold, not a crash
            note = f"missing: {type(e).__name__}: {e}"
        if note:
            row["note"] = note
        rows.append(row)
    return rows


def print_table(rows):
    head = ("name", "value", "unit", "target", "holds")
    cells = [[r["name"], "-" if r["value"] is None else f"{r['value']:g}", r["unit"], r["target"],
              "yes" if r["holds"] else "NO"] for r in rows]
    widths = [max(len(h), *(len(c[i]) for c in cells)) for i, h in enumerate(head)]
    line = lambda c: "  ".join(s.ljust(w) if i in (0, 2, 3) else s.rjust(w) for i, (s, w) in
                               enumerate(zip(c, widths)))
    print(line(head))
    print("  ".join("-" * w for w in widths))
    for r, c in zip(rows, cells):
        print(line(c) + (f"   ({r['note']})" if not r["holds"] and r.get("note") else ""))
    held = sum(r["holds"] for r in rows)
    print(f"\n{held} of {len(rows)} targets hold")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=None)
    ap.add_argument("--quick", action="store_true", help="fewer runs, for trying the script")
    a, extra = ap.parse_known_args()
    out = a.out or os.path.join(os.path.dirname(os.path.abspath(a.build)), "bench.json")

    runs, why = run_google_benchmark(a.build, a.quick, extra)
    races = RaceProcesses(a.build, a.quick)
    try:
        rows = rows_of(build_figures(GBench(runs, why), races, DesktopFrames(a.build),
                                     (PageFrames(two_cores=True), PageFrames(two_cores=False))))
    finally:
        races.close()
    print_table(rows)
    with open(out, "w") as f:
        json.dump(rows, f, indent=1)
        f.write("\n")
    print(f"bench: wrote {out}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
