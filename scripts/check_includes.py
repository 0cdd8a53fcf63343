#!/usr/bin/env python3
r"""Fails on an include that goes against the layering of the groups (see ARCHITECTURE.md).

Groups, lowest first: base < net < sync < game < app < shell. What it reads, and the rank of each:

- src/<group>/: the group. A file includes its own group and lower ones, never a test helper;
  src/main.cpp (the entry point) may include anything.
- tests/<group>/: the group its library is, like src/<group>/; tests/e2e/ is the shell (the
  scenarios drive the launcher), tests/fuzz/ the core's highest group, app (pure code of the core).
- tests/support/: the group of what it includes, directly or through other helpers (a helper
  that names no group is base; a desktop header makes it shell). It may include any group, but a
  file that includes a helper includes the helper's group: a net test may not include a helper
  that reaches app.
- bench/: the benchmarks are programs over any layer, the desktop's included, so the order does
  not bind them; the forms below and the faults of an include outside the groups do.
- tests/fixtures/ and tests/scripts/ are not read (the fake game is Java, the scripts Python).

In every file, `.cpp`, `.hpp`, `.h`, `.ipp` and `.inc`, every include form is read: `#include "x"`,
`#  include "x"`, `<group/...>` like `"group/..."`, an include continued on the next line with `\`,
and a header named by `__has_include("x")` or `__has_include(<x>)` in an `#if` or `#elif`, as if
it were included. Other angle includes are system and library headers. Outside src/, a quoted
include names a group (`group/...`, the generated `orvex/...`), a test helper (`support/...`),
the e2e harness (`e2e/...`, the shell's), or a file beside the including one; anything else is a fault.

The core (every group but shell, in src/ and in its tests) never includes GTK, GLib or WebKit.
Inside a group of src/, the folders form layers too: no folder includes, directly or through other
folders, a folder that includes it back. The command table and the AppHandle bring every subsystem
the commands reach, so only src/app/commands/ and src/shell/ include them (tests include them as
app-level headers).
"""
import collections
import pathlib
import re
import sys

ORDER = ["base", "net", "sync", "game", "app", "shell"]
RANK = {group: rank for rank, group in enumerate(ORDER)}
# Generated headers (build settings) belong to the lowest group.
GENERATED = {"orvex": "base"}
SUFFIXES = (".cpp", ".hpp", ".h", ".ipp", ".inc")
DESKTOP_HEADERS = re.compile(r"(gtk|gdk|glib|gio|gobject|webkit2|webkit|libayatana-appindicator|JavaScriptCore)[/.]")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
CONDITION = re.compile(r"^\s*#\s*(?:el)?if\b")
HAS_INCLUDE = re.compile(r'__has_include\s*\(\s*(?:"([^"]+)"|<([^>]+)>)\s*\)')
# Headers that only these folders of src/ may include.
RESTRICTED = {
    "app/commands/app_handle.hpp": ("app/commands/", "shell/"),
    "app/commands/command_table.hpp": ("app/commands/", "shell/"),
}
# The folders of tests/ that are not a group's tests, and the rank they hold.
TEST_FOLDERS = {"e2e": "shell", "fuzz": "app"}
# Folders of tests/ that hold no C++ of the launcher's (the fake game is Java, the scripts Python).
TEST_FOLDERS_UNREAD = {"fixtures", "scripts"}


def group_of_include(path: str):
    first = path.split("/", 1)[0]
    if first in RANK:
        return first
    return GENERATED.get(first)


def includes(file: pathlib.Path):
    """(line number, quoted, angled, the line as written) for every include and __has_include of the file."""
    lines = file.read_text(encoding="utf-8").splitlines()
    number = 0
    while number < len(lines):
        first = number + 1
        line = lines[number]
        # A directive continued with a backslash is one line.
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + lines[number]
        number += 1
        match = INCLUDE.match(line)
        if match:
            yield first, match.group(1), match.group(2), line.strip()
        elif CONDITION.match(line):
            for found in HAS_INCLUDE.finditer(line):
                yield first, found.group(1), found.group(2), line.strip()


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


def sources(top: pathlib.Path):
    if not top.is_dir():
        return []
    return [f for f in sorted(top.rglob("*")) if f.suffix in SUFFIXES and f.is_file()]


class Helpers:
    """The ranks of tests/support/: the highest group each helper reaches, with the include that reaches it."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.support = root / "tests" / "support"
        self.ranks = {}

    def rank(self, file: pathlib.Path, seen=()):
        """(rank, why): why is "" for a helper that names no group, else the include that reaches the rank."""
        if file in self.ranks:
            return self.ranks[file]
        best = (0, "")
        if file in seen or not file.is_file():
            return best
        relative = file.relative_to(self.root).as_posix()
        for number, quoted, angled, line in includes(file):
            where = f"{relative}:{number}: {line}"
            if angled is not None and DESKTOP_HEADERS.match(angled):
                found = (RANK["shell"], where)
            else:
                path = quoted if quoted is not None else angled
                target = group_of_include(path)
                helper = self.helper_of(file, quoted, angled)
                if helper is not None:
                    inner, why = self.rank(helper, seen + (file,))
                    found = (inner, why)
                elif target is not None:
                    found = (RANK[target], where)
                else:
                    continue
            if found[0] > best[0]:
                best = found
        self.ranks[file] = best
        return best

    def helper_of(self, file: pathlib.Path, quoted, angled):
        """The helper file an include names, if it names one."""
        path = quoted if quoted is not None else angled
        if path.startswith("support/"):
            return self.root / "tests" / path
        if quoted is not None and self.support in file.parents and (file.parent / quoted).is_file():
            return file.parent / quoted
        return None


def rank_of(root: pathlib.Path, file: pathlib.Path):
    """The group a file outside src/ ranks as: a name of ORDER, "support", "bench", or a fault text."""
    relative = file.relative_to(root)
    top = relative.parts[0]
    if top == "bench":
        return "bench"
    folder = relative.parts[1] if len(relative.parts) > 2 else None
    if folder is None:
        return f"{relative.as_posix()}: a test file outside the test folders"
    if folder == "support":
        return "support"
    if folder in RANK:
        return folder
    if folder in TEST_FOLDERS:
        return TEST_FOLDERS[folder]
    return f"{relative.as_posix()}: tests/{folder}/ is not a layer group ({' < '.join(ORDER)}) nor a test folder"


def check_outside_src(root: pathlib.Path, faults: list[str]) -> None:
    helpers = Helpers(root)
    files = sources(root / "tests") + sources(root / "bench")
    for file in files:
        relative = file.relative_to(root)
        if relative.parts[0] == "tests" and len(relative.parts) > 2 and relative.parts[1] in TEST_FOLDERS_UNREAD:
            continue
        rank = rank_of(root, file)
        if rank not in RANK and rank not in ("support", "bench"):
            faults.append(rank)
            continue
        name = relative.as_posix()
        for number, quoted, angled, line in includes(file):
            where = f"{name}:{number}"
            if angled is not None:
                if DESKTOP_HEADERS.match(angled):
                    if rank in RANK and rank != "shell":
                        faults.append(f"{where}: the core ({rank}) includes a desktop header: {line}")
                    continue
                if group_of_include(angled) is None and not angled.startswith("support/"):
                    continue  # a system or library header
            path = quoted if quoted is not None else angled
            helper = helpers.helper_of(file, quoted, angled)
            if helper is not None:
                if not helper.is_file():
                    faults.append(f"{where}: includes a test helper that is not there: {path}")
                    continue
                if rank not in RANK:
                    continue
                reached, why = helpers.rank(helper)
                if reached > RANK[rank]:
                    faults.append(f"{where}: {rank} includes {path}, a helper that reaches {ORDER[reached]} ({why}), "
                                  f"against {' < '.join(ORDER)}")
                continue
            target = group_of_include(path)
            if target is None:
                first = path.split("/", 1)[0]
                if quoted is not None and (first == "e2e" or (file.parent / quoted).is_file()):
                    if first == "e2e" and rank in RANK and rank != "shell":
                        faults.append(f"{where}: {rank} includes the e2e harness ({path}), which is the shell's")
                    continue
                faults.append(f"{where}: include outside the layer groups: {path}")
                continue
            if rank in RANK and RANK[target] > RANK[rank]:
                faults.append(f"{where}: {rank} includes {target} ({path}), against {' < '.join(ORDER)}")


def check(root: pathlib.Path) -> list[str]:
    faults = []
    src = root / "src"
    # (group) -> (folder, included folder) -> ["src/...:line: text", ...]
    folder_edges = collections.defaultdict(lambda: collections.defaultdict(list))
    for file in sources(src):
        relative = file.relative_to(src)
        if len(relative.parts) < 2:
            continue  # the entry point may include anything
        group = relative.parts[0]
        if group not in RANK:
            faults.append(f"{relative}: src/{group}/ is not a layer group ({' < '.join(ORDER)})")
            continue
        folder = relative.parts[1] if len(relative.parts) > 2 else None
        for number, quoted, angled, line in includes(file):
            if angled is not None:
                if group != "shell" and DESKTOP_HEADERS.match(angled):
                    faults.append(f"src/{relative}:{number}: the core ({group}) includes a desktop header: {line}")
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
                folder_edges[group][(folder, parts[1])].append(f"src/{relative}:{number}: {line}")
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
    check_outside_src(root, faults)
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_includes: {len(faults)} include fault(s) against the layering of src/, tests/ and bench/",
              file=sys.stderr)
        return 1
    print("check_includes: every include of src/, tests/ and bench/ follows " + " < ".join(ORDER)
          + ", and no group's folders include one another in a cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
