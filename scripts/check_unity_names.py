#!/usr/bin/env python3
"""Fails on a name local to a source file that another source of the same target also defines.

The debug and sanitize presets compile a library's sources eight to a batch (CMake's unity build,
cmake/BuildSpeed.cmake): the sources of a batch become one translation unit, so what each of them
keeps to itself, a name in an anonymous namespace or a `static` free function or variable, meets the
same name of the sources beside it. Which sources share a batch follows the order of the source list:
a file added before them puts two sources that never met into one batch, and the build breaks far
from the change. So no two sources of one library may define the same such name in the same
namespace, whatever its signature (an overload of another file's helper could be picked silently).

The test programs are built the same way, so they are read too. A library's sources are the .cpp
files under src/<group>/ of its groups (LIBRARIES); each folder tests/<group>/<folder>/ is one test
program of its *_test.cpp files. The tests' helpers of tests/support/ are several libraries, one per
level they reach (tests/CMakeLists.txt), and are read here as one: two helpers keep different local
names even when their levels never share a batch, so that moving a helper to another level cannot
make a clash. Read are the
names at namespace scope directly inside an anonymous namespace (functions, variables, types,
aliases, templates), and at any other namespace scope the `static` functions and variables and the
`const` and `constexpr` variables, which C++ keeps to their source as well. Names are compared within
their named namespace: a batch has one anonymous namespace in each namespace, shared by its sources,
while `orvex::java::{anonymous}::kTarget` and `orvex::launch::{anonymous}::kTarget` never meet.
Namespace aliases (`namespace fs = std::filesystem;`), and a type alias declared again for the
same type (`using Strings = std::vector<std::string>;`), are legal in one batch and not counted;
neither are macro invocations such as TEST(Suite, Name).
"""
import collections
import pathlib
import re
import sys

# Which groups of src/ are built into one library (CMakeLists.txt), the one place this script knows
# it. A group made a library of its own is a line of its own here.
LIBRARIES = {
    "orvex_base": ["base"],
    "orvex_net": ["net"],
    "orvex_sync": ["sync"],
    "orvex_game": ["game"],
    "orvex_app": ["app"],
    "orvex_shell": ["shell"],
}

TOKEN = re.compile(r'""|[A-Za-z_]\w*|::|->|\.\.\.|\S')
TYPE_KEYS = {"struct", "class", "union", "enum"}


def blank_out(text: str) -> str:
    """The code alone: comments, string and character literals and preprocessor lines blanked, newlines
    kept so that line numbers stay."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24]) if c in "uULR" else None
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = text.find(")" + raw.group(1) + '"', i + raw.end())
            end = n if close < 0 else close + len(raw.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        # A quote after a digit is a digit separator (1'000), not a character literal.
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append('""')
            i = j + 1
            continue
        if c == "\n":
            at_line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def tokens_of(text: str) -> list[tuple[str, int]]:
    result = []
    line = 1
    position = 0
    for match in TOKEN.finditer(text):
        line += text.count("\n", position, match.start())
        position = match.start()
        result.append((match.group(0), line))
    return result


def skip_balanced(tokens, i: int) -> int:
    """From an opening (, [ or { at i, the index after its match."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = [pairs[tokens[i][0]]]
    i += 1
    while i < len(tokens) and stack:
        token = tokens[i][0]
        if token in pairs:
            stack.append(pairs[token])
        elif token == stack[-1]:
            stack.pop()
        i += 1
    return i


def without_template_heads(head: list) -> list:
    """The declaration without its `template <...>` lists."""
    out = []
    i = 0
    while i < len(head):
        if head[i][0] == "template" and i + 1 < len(head) and head[i + 1][0] == "<":
            depth = 0
            i += 1
            while i < len(head):
                token = head[i][0]
                if token in ("<", "(", "["):
                    depth += 1
                elif token in (">", ")", "]"):
                    depth -= 1
                i += 1
                if depth == 0:
                    break
            continue
        out.append(head[i])
        i += 1
    return out


def declared_name(head: list):
    """The name one namespace-scope declaration defines, with its line, or None (a forward declaration
    of a type, a namespace alias, an operator, using-declarations and -directives, a static_assert)."""
    head = without_template_heads(head)
    while head and head[0][0] == "[" and len(head) > 1 and head[1][0] == "[":
        close = skip_balanced(head, 0)
        head = head[close:]
    if not head:
        return None
    words = [token for token, _ in head]
    if words[0] in ("static_assert", "namespace", "friend", "extern") or words[0] == ";":
        return None
    if words[0] == "using":
        if len(words) > 2 and words[2] == "=" and words[1] != "namespace":
            return head[1]
        return None
    # A type: struct, class, union or enum followed by its name, then a body or a base list.
    if words[0] in TYPE_KEYS:
        k = 1
        if words[0] == "enum" and k < len(words) and words[k] in ("class", "struct"):
            k += 1
        while k < len(words) and words[k] == "[":
            k = skip_balanced(head, k)
        if k < len(words) and re.match(r"[A-Za-z_]", words[k]):
            if k + 1 == len(words):
                return None  # a forward declaration
            if words[k + 1] in ("{", ":", "final"):
                return head[k]
        if k < len(words) and words[k] == "{":
            return None  # an unnamed type
    # A function or a variable: the name is the last identifier before the first of ( = { [ ; at the
    # outermost level (template arguments and a qualified type before it are skipped).
    depth = 0
    last = None
    for index, (token, line) in enumerate(head):
        if token == "<":
            depth += 1
        elif token == ">" and depth > 0:
            depth -= 1
        elif depth == 0 and token in ("(", "=", "{", "[", ";", ":"):
            break
        elif depth == 0 and re.match(r"[A-Za-z_]", token):
            if token == "operator":
                return None
            if index > 0 and head[index - 1][0] == "::":
                last = None  # a member defined out of its class is not a local name
                continue
            last = (token, line)
            # A macro's invocation (TEST(Suite, Name) { ... }) defines no name of its own.
            if re.fullmatch(r"[A-Z][A-Z0-9_]+", token) and index + 1 < len(head) and head[index + 1][0] == "(":
                return None
    return last


class Reader:
    """Walks one source's tokens and collects its local names: (qualified name, line, alias text)."""

    def __init__(self, tokens):
        self.tokens = tokens
        self.names = []

    def scope(self, i: int, anonymous: bool, path: tuple = ()) -> int:
        """Reads declarations at a namespace scope from i to its closing brace; the index after it."""
        tokens = self.tokens
        head = []
        while i < len(tokens):
            token = tokens[i][0]
            if token == "}":
                return i + 1
            if token == ";":
                self.note(head, anonymous, path)
                head = []
                i += 1
                continue
            if token == "namespace" and not head:
                j = i + 1
                while j < len(tokens) and (re.match(r"[A-Za-z_]", tokens[j][0]) or tokens[j][0] == "::"):
                    j += 1
                if j < len(tokens) and tokens[j][0] == "{":
                    named = tuple(t for t, _ in tokens[i + 1:j] if t != "::")
                    # Whatever an anonymous namespace holds, a namespace inside it too, is local to the
                    # source; the anonymous namespace itself adds nothing to the name, for a batch has one
                    # anonymous namespace in each namespace, shared by all its sources.
                    i = self.scope(j + 1, anonymous or not named, path + named)
                    continue
            if token == "inline" and not head and i + 1 < len(tokens) and tokens[i + 1][0] == "namespace":
                i += 1
                continue
            if token == "extern" and not head and i + 2 < len(tokens) and tokens[i + 1][0] == '""' \
                    and tokens[i + 2][0] == "{":
                i = self.scope(i + 3, anonymous, path)
                continue
            if token in ("(", "["):
                end = skip_balanced(tokens, i)
                head.extend(tokens[i:end])
                i = end
                continue
            if token == "{":
                end = skip_balanced(tokens, i)
                words = [t for t, _ in without_template_heads(head)]
                is_type = bool(words) and words[0] in TYPE_KEYS and "(" not in words
                # `= {...}`, `kName{...}`, a lambda after its `=`: no parameter list before the brace
                # but the lambda's, which follows the `=`.
                initialised = "=" in words or (bool(words) and "(" not in words)
                if is_type or initialised:
                    # A type's body or a brace initialiser: the declaration goes on to its ';'.
                    head.append(tokens[i])
                    i = end
                    continue
                # A function's body ends its definition.
                head.append(tokens[i])
                self.note(head, anonymous, path)
                head = []
                i = end
                continue
            head.append(tokens[i])
            i += 1
        return i

    def note(self, head, anonymous: bool, path: tuple):
        if not head:
            return
        if anonymous:
            found = declared_name(head)
        else:
            found = internal_name(without_template_heads(head))
        if found:
            name, line = found
            words = [t for t, _ in without_template_heads(head)]
            # An alias may be declared again for the same type: its text tells two apart.
            alias = " ".join(words[3:]) if words[:1] == ["using"] and words[2:3] == ["="] else None
            self.names.append(("::".join(path + (name,)), line, alias))


def internal_name(head: list):
    """Outside an anonymous namespace, what a declaration keeps to its source: a `static` function or
    variable, or a `const` or `constexpr` variable (internal linkage unless `inline` or `extern`; a
    constexpr function is inline)."""
    words = [token for token, _ in head]
    if not words:
        return None
    if words[0] == "static":
        return declared_name(head[1:])
    if words[0] in ("const", "constexpr") and "inline" not in words and "extern" not in words:
        stops = [word for word in words if word in ("(", "=", "{", ";")]
        if stops and stops[0] != "(":
            return declared_name(head)
    return None


def local_names(path: pathlib.Path) -> list[tuple[str, int, str]]:
    """Each name local to the source, with the line of its first declaration and, for an alias, the
    type it names."""
    reader = Reader(tokens_of(blank_out(path.read_text(encoding="utf-8", errors="replace"))))
    i = 0
    while i < len(reader.tokens):
        i = reader.scope(i, anonymous=False)
    seen = {}
    for name, line, alias in reader.names:
        seen.setdefault(name, (line, alias))
    return sorted(((name, line, alias) for name, (line, alias) in seen.items()), key=lambda item: item[1])


def targets(root: pathlib.Path) -> dict[str, list[pathlib.Path]]:
    """The sources of each target built in batches: the libraries of LIBRARIES, the tests' helper
    libraries (read as one), and one test program per folder tests/<group>/<folder>/
    (tests/CMakeLists.txt)."""
    src = root / "src"
    found = {library: [file for group in groups for file in sorted((src / group).rglob("*.cpp"))]
             for library, groups in LIBRARIES.items()}
    tests = root / "tests"
    support = tests / "support"
    if support.is_dir():
        found["orvex_test_support"] = sorted(f for f in support.rglob("*.cpp") if f.name != "page_standin.cpp")
    for folder in sorted(tests.glob("*/*/")) if tests.is_dir() else []:
        if folder.parent.name in ("support", "fuzz", "fixtures"):
            continue
        files = sorted(folder.rglob("*_test.cpp"))
        if files:
            found[f"test_{folder.parent.name}_{folder.name}"] = files
    return found


def check(root: pathlib.Path) -> list[str]:
    faults = []
    src = root / "src"
    grouped = {group for groups in LIBRARIES.values() for group in groups}
    for folder in sorted(p for p in src.iterdir() if p.is_dir()) if src.is_dir() else []:
        if folder.name not in grouped:
            faults.append(f"src/{folder.name}/: a group that no library of LIBRARIES in "
                          f"{pathlib.Path(__file__).name} holds")
    for target, files in targets(root).items():
        # name -> [("src/...:line", alias text or None), ...]
        where = collections.defaultdict(list)
        for file in files:
            shown = file.relative_to(root).as_posix()
            for name, line, alias in local_names(file):
                where[name].append((f"{shown}:{line}", alias))
        for name in sorted(where):
            places = where[name]
            if len(places) < 2 or (places[0][1] is not None and all(a == places[0][1] for _, a in places)):
                continue
            faults.append(f"{target}: `{name}` is local to {len(places)} of its sources, which one batch of the "
                          f"unity build may join: {', '.join(place for place, _ in places)}")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_unity_names: {len(faults)} name(s) local to more than one source of a target; give each "
              "its own name or move it to one shared helper", file=sys.stderr)
        return 1
    print("check_unity_names: no name local to a source is defined by another source of its library or test program")
    return 0


if __name__ == "__main__":
    sys.exit(main())
