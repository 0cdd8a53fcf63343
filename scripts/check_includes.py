#!/usr/bin/env python3
"""Fails on an include that goes against the layering of src/ (see ARCHITECTURE.md).

Groups, lowest first: base < net < sync < game < app < shell. A file under src/<group>/ may include
its own group and lower ones. The core (every group but shell) never includes GTK, GLib or WebKit.
Inside a group, the folders form layers too: no folder includes, directly or through other folders,
a folder that includes it back. The command table and the AppHandle bring every subsystem the
commands reach, so only app/commands/ and shell/ include them.

Every include form is read: `#include "x"`, `#  include "x"`, and `<group/...>` like `"group/..."`
(other angle includes are system and library headers).
"""
import collections
import pathlib
import re
import sys

ORDER = ["base", "net", "sync", "game", "app", "shell"]
RANK = {group: rank for rank, group in enumerate(ORDER)}
# Generated headers (build settings) belong to the lowest group.
GENERATED = {"orvex": "base"}
DESKTOP_HEADERS = re.compile(r"(gtk|gdk|glib|gio|gobject|webkit2|webkit|libayatana-appindicator|JavaScriptCore)[/.]")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Headers that only these folders of src/ may include.
RESTRICTED = {
    "app/commands/app_handle.hpp": ("app/commands/", "shell/"),
    "app/commands/command_table.hpp": ("app/commands/", "shell/"),
}


def group_of_include(path: str):
    first = path.split("/", 1)[0]
    if first in RANK:
        return first
    return GENERATED.get(first)


def folder_cycles(edges: dict) -> list[list[str]]:
    """The strongly connected parts of more than one folder, each sorted (Tarjan's algorithm)."""
    nodes = sorted({a for a, _ in edges} | {b for _, b in edges})
    following = collections.defaultdict(list)
    for a, b in sorted(edges):
        following[a].append(b)
    index, low, on_stack, stack, parts = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in following[node]:
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                part.append(top)
                if top == node:
                    break
            if len(part) > 1:
                parts.append(sorted(part))

    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(parts)


def shortest_loop(edges: dict, part: list[str]) -> list[str]:
    """One shortest way from the part's first folder back to itself, inside the part."""
    start = part[0]
    inside = set(part)
    came_from = {}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        for a, b in sorted(edges):
            if a != node or b not in inside:
                continue
            if b == start:
                path = [node]
                while path[-1] != start:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if b not in came_from:
                came_from[b] = node
                queue.append(b)
    return part


def check(root: pathlib.Path) -> list[str]:
    faults = []
    src = root / "src"
    # (group) -> (folder, included folder) -> ["src/...:line: text", ...]
    folder_edges = collections.defaultdict(lambda: collections.defaultdict(list))
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".hpp", ".h") or not file.is_file():
            continue
        relative = file.relative_to(src)
        if len(relative.parts) < 2:
            continue  # the entry point may include anything
        group = relative.parts[0]
        if group not in RANK:
            faults.append(f"{relative}: src/{group}/ is not a layer group ({' < '.join(ORDER)})")
            continue
        folder = relative.parts[1] if len(relative.parts) > 2 else None
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, angled = match.groups()
            if angled is not None:
                if group != "shell" and DESKTOP_HEADERS.match(angled):
                    faults.append(f"src/{relative}:{number}: the core ({group}) includes a desktop header: {line.strip()}")
                if group_of_include(angled) is None:
                    continue  # a system or library header
            path = quoted if quoted is not None else angled
            target = group_of_include(path)
            if target is None:
                faults.append(f"src/{relative}:{number}: include outside the layer groups: {path}")
                continue
            if RANK[target] > RANK[group]:
                faults.append(f"src/{relative}:{number}: {group} includes {target} ({path}), against {' < '.join(ORDER)}")
            allowed = RESTRICTED.get(path)
            if allowed and not str(relative.as_posix()).startswith(allowed):
                faults.append(f"src/{relative}:{number}: {path} is included only by "
                              f"{' and '.join('src/' + a for a in allowed)} (it brings every subsystem the commands reach)")
            parts = path.split("/")
            if target == group and folder is not None and len(parts) > 2 and parts[1] != folder:
                folder_edges[group][(folder, parts[1])].append(f"src/{relative}:{number}: {line.strip()}")
    for group in ORDER:
        edges = folder_edges.get(group, {})
        for part in folder_cycles(edges):
            loop = " -> ".join(shortest_loop(edges, part))
            # The edges with the fewest include lines first: the likeliest to be the ones that go up.
            inside = sorted(((a, b), evidence) for (a, b), evidence in edges.items() if a in part and b in part)
            inside.sort(key=lambda edge: len(edge[1]))
            lines = [f"src/{group}/: the folders {', '.join(part)} include one another in a cycle ({loop}):"]
            for (a, b), evidence in inside:
                lines.extend(f"    {a} -> {b}: {entry}" for entry in evidence)
            faults.append("\n".join(lines))
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_includes: {len(faults)} include fault(s) against the layering of src/", file=sys.stderr)
        return 1
    print("check_includes: every include follows " + " < ".join(ORDER) + ", and no group's folders include one another in a cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
