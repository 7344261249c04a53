#!/usr/bin/env python3
"""Runs clang-tidy (with the project's .clang-tidy) over the C++ sources of src/ and tools/.

Usage: run_clang_tidy.py BUILD_DIR [--changed BASE] [--jobs N]

BUILD_DIR holds the compile_commands.json of a configured and built tree (the generated headers must
exist). With --changed, only the files that differ from the git revision BASE (committed or not) are
checked; without git or such a revision it exits 77 (skipped). Prints every finding and exits 1 when
there is one.

The compile commands are GCC's: the precompiled header a command includes is GCC's own format, so it is
left out and clang parses the headers themselves.
"""

import argparse
import json
import re
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CHECKED_ROOTS = ("src", "tools")


def find_tidy():
    for name in ("clang-tidy-14", "clang-tidy"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("clang-tidy: not installed (apt-get install clang-tidy-14)")


def clang_arguments(entry):
    """The entry's arguments without GCC's precompiled header."""
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    kept = []
    index = 0
    while index < len(args):
        arg = args[index]
        if arg == "-include" and index + 1 < len(args) and args[index + 1].endswith("cmake_pch.hxx"):
            index += 2
            continue
        if arg != "-Winvalid-pch":
            kept.append(arg)
        index += 1
    # The compiler launcher (ccache behind "cmake -E env") is not part of the compile.
    while kept and not kept[0].endswith(("c++", "g++", "clang++", "gcc", "cc")):
        kept.pop(0)
    # GCC's own warning options (-Wno-subobject-linkage) mean nothing to clang.
    return kept[:1] + ["-Wno-unknown-warning-option"] + kept[1:]


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def sources_of(path):
    """The sources a compile entry compiles: the file itself, or the members of a unity batch."""
    if os.sep + "Unity" + os.sep in path and os.path.basename(path).startswith("unity_"):
        with open(path, encoding="utf-8") as handle:
            return UNITY_INCLUDE.findall(handle.read())
    return [path]


def changed_files(root, base):
    """The files that differ from `base`, or None when there is no such revision to compare with."""
    probe = subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", base + "^{commit}"],
                           capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        return None
    out = subprocess.run(["git", "-C", root, "diff", "--name-only", base, "--"], check=True,
                         capture_output=True, text=True).stdout
    untracked = subprocess.run(["git", "-C", root, "ls-files", "--others", "--exclude-standard"],
                               check=True, capture_output=True, text=True).stdout
    return {os.path.join(root, line) for line in (out + untracked).splitlines() if line}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("--changed", metavar="BASE")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    options = parser.parse_args(argv)

    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    database = os.path.join(options.build_dir, "compile_commands.json")
    with open(database, encoding="utf-8") as handle:
        entries = json.load(handle)

    roots = tuple(os.path.join(root, part) + os.sep for part in CHECKED_ROOTS)
    wanted = None
    if options.changed:
        if not shutil.which("git"):
            print("clang-tidy: skipped, git is not installed")
            return 77
        wanted = changed_files(root, options.changed)
        if wanted is None:
            print(f"clang-tidy: skipped, {options.changed} is not a revision of this checkout")
            return 77
    selected = {}
    for entry in entries:
        compiled = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        for path in sources_of(compiled):
            path = os.path.normpath(path)
            if not path.startswith(roots) or not path.endswith(".cpp"):
                continue
            if wanted is not None and path not in wanted:
                continue
            # A batch's command, aimed at the one source.
            own = [path if arg in (compiled, entry["file"]) else arg for arg in clang_arguments(entry)]
            selected[path] = {"directory": entry["directory"], "file": path, "arguments": own}

    if not selected:
        print("clang-tidy: no files to check")
        return 0

    tidy = find_tidy()
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "compile_commands.json"), "w", encoding="utf-8") as handle:
            json.dump(list(selected.values()), handle)

        def check(path):
            result = subprocess.run([tidy, "-p", scratch, "--quiet", path], capture_output=True, text=True)
            findings = [line for line in result.stdout.splitlines() if ": warning:" in line or ": error:" in line]
            return path, result.returncode, result.stdout, findings

        failed = 0
        with ThreadPoolExecutor(max_workers=options.jobs) as pool:
            for path, code, output, findings in pool.map(check, sorted(selected)):
                if code != 0 or findings:
                    failed += 1
                    print(output.rstrip())
    print(f"clang-tidy: {len(selected)} files checked, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
