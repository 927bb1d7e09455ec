#!/usr/bin/env python3
"""Fails when the program's sources include each other in a loop.

A header and its source count as one module (X.h with X.cpp), so a source that
includes a header whose own source includes it back is a loop too. Tests, benches,
fuzz targets and tools are not part of the program and are left out.
Usage: include-loops.py <source folder>
"""
import os
import re
import sys

FOLDERS = ["platform", "engine", "store", "link", "import", "report", "app"]
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def modules(root):
    files = {}
    for folder in FOLDERS:
        for here, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    files[name] = os.path.relpath(os.path.join(here, name), root)
    edges = {}
    for path in files.values():
        module = os.path.splitext(path)[0]
        edges.setdefault(module, set())
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for line in text:
                match = INCLUDE.match(line)
                included = match and files.get(os.path.basename(match.group(1)))
                if included and os.path.splitext(included)[0] != module:
                    edges[module].add(os.path.splitext(included)[0])
    return edges


def loops(edges):
    """The strongly connected parts of more than one module (Tarjan, iterative)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = loops(modules(root))
    for part in found:
        print("include loop: " + " <-> ".join(part))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
