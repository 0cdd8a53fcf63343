#!/usr/bin/env python3
"""Fails on an include that goes against the layer order of src/ (see ARCHITECTURE.md).

Groups, lowest first: base < net < sync < game < app < shell. A file under src/<group>/ may include
its own group and lower ones. The core (every group but shell) never includes GTK, GLib or WebKit.
"""
import pathlib
import re
import sys

ORDER = ["base", "net", "sync", "game", "app", "shell"]
RANK = {group: rank for rank, group in enumerate(ORDER)}
# Generated headers (build settings) belong to the lowest group.
GENERATED = {"orvex": "base"}
DESKTOP_HEADERS = re.compile(r"#include\s*<(gtk|gdk|glib|gio|gobject|webkit2|webkit|libayatana-appindicator|JavaScriptCore)[/.]")
QUOTED = re.compile(r'#include\s*"([^"]+)"')


def group_of_include(path: str):
    first = path.split("/", 1)[0]
    if first in RANK:
        return first
    return GENERATED.get(first)


def check(root: pathlib.Path) -> list[str]:
    faults = []
    src = root / "src"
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
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            if group != "shell" and DESKTOP_HEADERS.search(line):
                faults.append(f"src/{relative}:{number}: the core ({group}) includes a desktop header: {line.strip()}")
            match = QUOTED.search(line)
            if not match:
                continue
            target = group_of_include(match.group(1))
            if target is None:
                faults.append(f"src/{relative}:{number}: include outside the layer groups: {match.group(1)}")
            elif RANK[target] > RANK[group]:
                faults.append(f"src/{relative}:{number}: {group} includes {target} ({match.group(1)}), against {' < '.join(ORDER)}")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_includes: {len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    print("check_includes: every include follows " + " < ".join(ORDER))
    return 0


if __name__ == "__main__":
    sys.exit(main())
