#!/usr/bin/env python3
"""Checks every include of src/ against the layering table (src/layers.txt).

The includes are the ones the compiler resolves: each source and each header under src/ is run through
the compiler's dependency output (-M) with the flags of its library (from compile_commands.json), so an
include reaches the check as the file it opens, whether it was written <race/x.h>, "race/x.h" or
"../../race/x.h". A file may include its own folder's files, what its row names, and whatever those
headers include in turn (their own rows hold them). Exit 1 names each file, what it includes and the rule.

usage: layers.py --build BUILD_DIR [--src SRC_DIR] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

SYSTEM_ONLY_FOR_DESKTOP = ("SDL2/", "SDL.h", "GL/", "GLES", "epoxy/", "stb_", "stb/")


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            folder, allowed = line[0], line[1:]
            if allowed == ["-"]:
                allowed = []
            if folder in rows:
                sys.exit(f"{path}:{n}: {folder} has two rows")
            rows[folder] = allowed
    return rows


def folder_of(rel, rows):
    """The table's folder for a path relative to src/ (the longest row that holds it)."""
    d = os.path.dirname(rel)
    while d and d not in rows:
        d = os.path.dirname(d)
    return d or None


def allows(rows, folder, dep_rel, dep_folder):
    if dep_folder == folder:
        return True
    for a in rows[folder]:
        if a == dep_rel:
            return True
        if a.endswith("/*") and dep_folder is not None and (dep_folder == a[:-2] or dep_folder.startswith(a[:-1])):
            return True
        if a == dep_folder:
            return True
    return False


def strip_flags(args):
    """The compile command without its output, source and dependency-file arguments."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-o"):
            continue
        out.append(a)
    return out


def deps_of(cmd, path, cwd):
    args = cmd + (["-x", "c++"] if path.endswith(".h") else []) + ["-M", "-w", path]
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if p.returncode != 0:
        return None, p.stderr.strip()
    text = p.stdout.replace("\\\n", " ")
    words = text.split(":", 1)[1].split() if ":" in text else []
    return [os.path.realpath(os.path.join(cwd, w)) for w in words[1:]], ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    o = ap.parse_args()
    src = os.path.realpath(o.src)
    table = os.path.join(src, "layers.txt")
    rows = read_table(table)
    for folder, allowed in rows.items():
        for a in allowed:
            base = a[:-2] if a.endswith("/*") else a
            if not (base in rows or (a.endswith(".h") and os.path.exists(os.path.join(src, a)))):
                sys.exit(f"{table}: {folder}'s row names {a}, which is neither a row nor a header")

    with open(os.path.join(o.build, "compile_commands.json"), encoding="utf-8") as f:
        db = json.load(f)
    # The flags of each source, and of each folder (a header takes its folder's, else its layer's top's).
    flags, folder_flags = {}, {}
    for e in db:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not path.startswith(src + os.sep):
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        args = strip_flags(args)
        args = [a for a in args if os.path.realpath(os.path.join(e["directory"], a)) != path]
        flags[path] = (args, e["directory"])
        fo = folder_of(os.path.relpath(path, src), rows)
        folder_flags.setdefault(fo, (args, e["directory"]))
    if not flags:
        sys.exit(f"{o.build}/compile_commands.json lists no file of {src}")
    any_flags = next(iter(flags.values()))

    files = []
    for dirpath, _, names in os.walk(src):
        for n in names:
            if n.endswith((".cpp", ".h")):
                files.append(os.path.join(dirpath, n))
    files.sort()

    problems = []

    def job(path):
        rel = os.path.relpath(path, src)
        fo = folder_of(rel, rows)
        if path in flags:
            cmd, cwd = flags[path]
        else:
            top = fo
            while top and top not in folder_flags:
                top = os.path.dirname(top)
            cmd, cwd = folder_flags.get(top, any_flags)
        return path, deps_of(cmd, path, cwd)

    deps = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as ex:
        for path, (d, err) in ex.map(job, files):
            if d is None:
                problems.append(f"src/{os.path.relpath(path, src)}: the compiler cannot read it:\n{err}")
            else:
                deps[path] = [x for x in d if x != path]

    for path in files:
        rel = os.path.relpath(path, src)
        fo = folder_of(rel, rows)
        if path not in deps:
            continue
        if fo is None:
            problems.append(f"src/{rel}: its folder has no row in src/layers.txt")
            continue
        mine = deps[path]
        # What the file may see: the allowed headers it resolves, and everything they bring in.
        seen = set()
        for d in mine:
            if d.startswith(src + os.sep):
                drel = os.path.relpath(d, src)
                if allows(rows, fo, drel, folder_of(drel, rows)):
                    seen.add(d)
        for d in list(seen):
            seen.update(deps.get(d, []))
        bad = [d for d in mine if d.startswith(src + os.sep) and d not in seen]
        # Name only what the file itself brings in, not what a header it may not include brings along.
        brought = set()
        for b in bad:
            brought.update(deps.get(b, []))
        for b in bad:
            if b in brought:
                continue
            brel = os.path.relpath(b, src)
            may = " ".join(rows[fo]) or "nothing outside its folder"
            problems.append(f"src/{rel} includes src/{brel}: the rule for {fo}/ is that it may include "
                            f"{may} (src/layers.txt)")
        if fo != "desktop" and not fo.startswith("desktop/"):
            for d in mine:
                if d.startswith(src + os.sep):
                    continue
                if any(s in d for s in SYSTEM_ONLY_FOR_DESKTOP) and d not in seen:
                    problems.append(f"src/{rel} includes {d}: the rule is that only desktop/ may include "
                                    f"SDL, GL or stb headers")
                    break
    if problems:
        print("layering violations:")
        for p in problems:
            print("  " + p)
        return 1
    print(f"layering ok: {len(files)} files of src/ include only what src/layers.txt allows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
