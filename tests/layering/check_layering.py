#!/usr/bin/env python3
"""Keeps the source tree's include graph one-way.

Layers, top to bottom: main.cpp -> app/ -> features/ -> widgets/ -> core/. A file may include its own
layer or any layer below it, never one above. Inside core/ the folders (core/network, core/store,
core/services/auth, ...) must not include each other in a loop. Project headers are included by their
path from src/. QML files may not spell a route: routes are data in C++, handed to QML.

Usage: check_layering.py SRC_DIR [ALLOW_FILE]
ALLOW_FILE lists exceptions, one "including-file -> included-file" per line, '#' starts a comment.
Prints every breach and exits 1 when there is one.
"""

import os
import re
import sys

LAYERS = {"core": 0, "widgets": 1, "features": 2, "app": 3, "main.cpp": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# A route in QML: a string literal that starts with "/" followed by a lower-case letter, the shape of
# every path in the route table ("/home", "/profile/edit").
QML_ROUTE = re.compile(r'["\']/(?:[a-z][a-z0-9_\-/]*)?["\']')


def layer_of(rel):
    return LAYERS.get(rel.split("/", 1)[0])


def core_folder(rel):
    """The folder a core file belongs to for the loop check: core/<area> or core/services/<area>."""
    parts = rel.split("/")
    if parts[0] != "core" or len(parts) < 3:
        return None
    if parts[1] == "services" and len(parts) >= 4:
        return "/".join(parts[:3])
    return "/".join(parts[:2])


def read_allow(path):
    allowed = set()
    if not path or not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if "->" in line:
                left, right = (part.strip() for part in line.split("->", 1))
                allowed.add((left, right))
    return allowed


def find_cycles(edges):
    """Strongly connected components with more than one folder (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(edges.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return result


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    src = os.path.abspath(argv[1])
    allowed = read_allow(argv[2] if len(argv) > 2 else None)
    breaches = []
    folder_edges = {}
    witnesses = {}

    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            if name.endswith(".qml"):
                for number, line in enumerate(text.splitlines(), 1):
                    if line.strip().startswith("//"):
                        continue
                    for match in QML_ROUTE.finditer(line):
                        if (rel, match.group(0)) not in allowed:
                            breaches.append(f"{rel}:{number}: route {match.group(0)} spelled in QML")
                continue
            if not name.endswith((".h", ".cpp")):
                continue
            own = layer_of(rel)
            if own is None:
                continue
            for included in INCLUDE.findall(text):
                if "/" not in included and not included.endswith(".moc"):
                    # The library's header folders are on its include path for the generated QML
                    # registrations; a bare name would slip past this check.
                    breaches.append(f"{rel}: includes {included} by its bare name; spell its path from src/")
                    continue
                target = layer_of(included)
                if target is None:
                    continue  # a generated header
                if target > own and (rel, included) not in allowed:
                    breaches.append(f"{rel}: includes {included}, a layer above it")
                mine, theirs = core_folder(rel), core_folder(included)
                if mine and theirs and mine != theirs:
                    folder_edges.setdefault(mine, set()).add(theirs)
                    witnesses.setdefault((mine, theirs), f"{rel} -> {included}")

    for cycle in find_cycles(folder_edges):
        lines = [witnesses[(a, b)] for a in cycle for b in cycle if (a, b) in witnesses]
        breaches.append("core folders include each other in a loop: " + ", ".join(cycle)
                        + "".join(f"\n    {line}" for line in lines))

    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    print("layering: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
