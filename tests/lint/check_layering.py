#!/usr/bin/env python3
"""Keeps the source tree's dependencies one-way.

Layers, top to bottom: main.cpp -> app/ -> features/ -> widgets/ -> core/. A file may use its own layer
or any layer below it, never one above:
- C++: an #include of a header from a higher layer. The build links each layer only to the layers below
  it, but every header stays reachable by its path from src/, so only this check sees an upward header.
- QML: an import of a higher layer's module (Quorvel.Core, Quorvel.Widgets, Quorvel.Features,
  Quorvel.App), or a QML file that spells a route: routes are data in C++, handed to QML.

Inside core/ the folders (core/network, core/store, core/services/auth, ...) must not depend on each
other in a loop, and neither may the features (features/home, features/servers, ...): a feature's C++
includes and the components its QML uses (by name: QML files and C++ types registered with QML_ELEMENT
or QML_NAMED_ELEMENT) both count. Project headers are included by their path from src/.

Usage: check_layering.py SRC_DIR [ALLOW_FILE]
ALLOW_FILE lists exceptions, one "including-file -> included-file" per line, '#' starts a comment.
Prints every breach and exits 1 when there is one.
"""

import os
import re
import sys

LAYERS = {"core": 0, "widgets": 1, "features": 2, "app": 3, "main.cpp": 4}
MODULES = {"Quorvel.Core": 0, "Quorvel.Widgets": 1, "Quorvel.Features": 2, "Quorvel.App": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
QML_IMPORT = re.compile(r"^\s*import\s+(Quorvel[\w.]*)", re.MULTILINE)
# A route in QML: a string literal that starts with "/" followed by a lower-case letter, the shape of
# every path in the route table ("/home", "/profile/edit").
QML_ROUTE = re.compile(r'["\']/(?:[a-z][a-z0-9_\-/]*)?["\']')
QML_NAMED = re.compile(r"QML_NAMED_ELEMENT\((\w+)\)")
QML_ELEMENT = re.compile(r"\bQML_ELEMENT\b")
TYPE_DECL = re.compile(r"^\s*(?:class|struct|namespace)\s+(\w+)\b(?!.*;\s*$)")
CAPITALISED = re.compile(r"\b[A-Z]\w*\b")


def layer_of(rel):
    top = rel.split("/", 1)[0]
    # The restyled controls (module QuorvelStyle) are part of the brand kit.
    return LAYERS.get(top)


def core_folder(rel):
    """The folder a core file belongs to for the loop check: core/<area> or core/services/<area>."""
    parts = rel.split("/")
    if parts[0] != "core" or len(parts) < 3:
        return None
    if parts[1] == "services" and len(parts) >= 4:
        return "/".join(parts[:3])
    return "/".join(parts[:2])


def feature_of(rel):
    """features/<name> for a file inside a feature, else None."""
    parts = rel.split("/")
    if parts[0] != "features" or len(parts) < 3:
        return None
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
    """Strongly connected components with more than one node (Tarjan)."""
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


def read_sources(src):
    """(relative path, text) of every .h, .cpp and .qml file under src, in a stable order."""
    found = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".qml")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as handle:
                    found.append((os.path.relpath(path, src), handle.read()))
    return found


def qml_types_by_feature(sources):
    """Every QML type name a feature defines: its QML files and its C++ types registered with QML."""
    owners = {}
    for rel, text in sources:
        feature = feature_of(rel)
        if not feature:
            continue
        if rel.endswith(".qml"):
            owners[os.path.basename(rel)[:-4]] = feature
        elif rel.endswith(".h"):
            declared = None
            for line in text.splitlines():
                match = TYPE_DECL.match(line)
                if match:
                    declared = match.group(1)
                named = QML_NAMED.search(line)
                if named:
                    owners[named.group(1)] = feature
                elif QML_ELEMENT.search(line) and declared:
                    owners[declared] = feature
    return owners


class Dependencies:
    """Edges between nodes (core folders, features), each with the first place that shows it."""

    def __init__(self, label):
        self.label = label
        self.edges = {}
        self.witnesses = {}

    def add(self, mine, theirs, witness):
        if mine and theirs and mine != theirs:
            self.edges.setdefault(mine, set()).add(theirs)
            self.witnesses.setdefault((mine, theirs), witness)

    def breaches(self):
        found = []
        for cycle in find_cycles(self.edges):
            lines = [self.witnesses[(a, b)] for a in cycle for b in cycle if (a, b) in self.witnesses]
            found.append(f"{self.label} depend on each other in a loop: " + ", ".join(cycle)
                         + "".join(f"\n    {line}" for line in lines))
        return found


def check_qml(rel, text, allowed, feature_types, features):
    breaches = []
    own = 1 if rel.startswith("widgets/style/") else layer_of(rel)
    code = "\n".join(line for line in text.splitlines() if not line.strip().startswith("//"))
    for number, line in enumerate(text.splitlines(), 1):
        if line.strip().startswith("//"):
            continue
        for match in QML_ROUTE.finditer(line):
            if (rel, match.group(0)) not in allowed:
                breaches.append(f"{rel}:{number}: route {match.group(0)} spelled in QML")
    for module in QML_IMPORT.findall(text):
        target = MODULES.get(module)
        if own is not None and target is not None and target > own and (rel, module) not in allowed:
            breaches.append(f"{rel}: imports {module}, a layer above it")
    mine = feature_of(rel)
    if mine:
        this_type = os.path.basename(rel)[:-4]
        for word in sorted(set(CAPITALISED.findall(code))):
            owner = feature_types.get(word)
            if owner and word != this_type:
                features.add(mine, owner, f"{rel} -> {word}")
    return breaches


def check_cpp(rel, text, allowed, folders, features):
    breaches = []
    own = layer_of(rel)
    if own is None:
        return breaches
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
        folders.add(core_folder(rel), core_folder(included), f"{rel} -> {included}")
        features.add(feature_of(rel), feature_of(included), f"{rel} -> {included}")
    return breaches


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    src = os.path.abspath(argv[1])
    allowed = read_allow(argv[2] if len(argv) > 2 else None)
    sources = read_sources(src)
    feature_types = qml_types_by_feature(sources)
    folders = Dependencies("core folders")
    features = Dependencies("features")

    breaches = []
    for rel, text in sources:
        if rel.endswith(".qml"):
            breaches += check_qml(rel, text, allowed, feature_types, features)
        else:
            breaches += check_cpp(rel, text, allowed, folders, features)
    breaches += folders.breaches() + features.breaches()

    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    print("layering: every include and import runs downward, and no core folders or features form a loop")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
