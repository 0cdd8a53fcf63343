#!/usr/bin/env python3
"""scripts/check_includes.py over the real tree, over copies of it with a fault planted (in src/, in the
tests and the benchmarks), and over small trees of its own: what it refuses and what it lets through,
include form by include form, and the ranks of the tests, their helpers and the benchmarks."""
import contextlib
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_includes.py"


def run(root: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True, timeout=120)


def plant(root: pathlib.Path, files: dict[str, str], under: str = "src") -> None:
    for relative, text in files.items():
        path = root / under / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        with path.open("a", encoding="utf-8") as out:
            out.write(text)


@contextlib.contextmanager
def planted(root: pathlib.Path, files: dict[str, str]):
    """The files planted (paths from the root) for the time of a case, then the tree as it was."""
    before = {relative: (root / relative).read_text(encoding="utf-8") if (root / relative).exists() else None
              for relative in files}
    plant(root, files, under="")
    try:
        yield
    finally:
        for relative, text in before.items():
            if text is None:
                (root / relative).unlink()
            else:
                (root / relative).write_text(text, encoding="utf-8")


def small_tree(temp: str, files: dict[str, str], under: str) -> pathlib.Path:
    """A tree of only `files` (with an empty src/ when they lie elsewhere)."""
    root = pathlib.Path(temp)
    (root / "src").mkdir()
    plant(root, files, under=under)
    return root


def assert_verdict(case: unittest.TestCase, root: pathlib.Path, expected: list[str]) -> None:
    """The check passes on `root` when nothing is expected, else fails naming each expected text."""
    result = run(root)
    if not expected:
        case.assertEqual(result.returncode, 0, result.stderr)
        return
    case.assertEqual(result.returncode, 1, result.stderr)
    for text in expected:
        case.assertIn(text, result.stderr)


def copy_tree(copy: pathlib.Path) -> None:
    """The C++ of the tree (src/, tests/, bench/), without the fixtures' data."""
    def others(folder, names):
        return [name for name in names if name == "fixtures" or (
            not name.endswith((".cpp", ".hpp", ".h", ".ipp", ".inc")) and not (pathlib.Path(folder) / name).is_dir())]
    for top in ("src", "tests", "bench"):
        shutil.copytree(ROOT / top, copy / top, ignore=others)


class RealTree(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_faults_planted_in_a_copy_of_the_tree(self):
        cases = [
            ("a cycle between two folders of app",
             {"app/vault/planted.cpp": '#include "app/token/token_status.hpp"\n'},
             ["src/app/: the folders token, vault include one another in a cycle (token -> vault -> token):",
              'vault -> token: src/app/vault/planted.cpp:1: #include "app/token/token_status.hpp"',
              "token -> vault: src/app/token/custom_token_check.cpp:"]),
            ("the store including the AppHandle",
             {"app/store/planted.hpp": '#pragma once\n#include "app/commands/app_handle.hpp"\n'},
             ["src/app/store/planted.hpp:2: app/commands/app_handle.hpp is included only by src/app/commands/ and src/shell/",
              "src/app/: the folders commands, store include one another in a cycle"]),
            ("the store including the command table, spaced and angled",
             {"app/store/planted.hpp": "#pragma once\n#  include <app/commands/command_table.hpp>\n"},
             ["src/app/store/planted.hpp:2: app/commands/command_table.hpp is included only by"]),
            ("a shell folder including setup back",
             {"shell/window/planted.hpp": '#pragma once\n#include "shell/setup/shell_app.hpp"\n'},
             ["src/shell/: the folders ", " window include one another in a cycle",
              'window -> setup: src/shell/window/planted.hpp:2: #include "shell/setup/shell_app.hpp"']),
        ]
        for name, files, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                copy = pathlib.Path(temp)
                shutil.copytree(ROOT / "src", copy / "src")
                plant(copy, files)
                result = run(copy)
                self.assertEqual(result.returncode, 1, result.stderr)
                for text in expected:
                    self.assertIn(text, result.stderr)

    # Faults planted in the tests and benchmarks of a copy of the tree (paths from the tree's root).
    def test_faults_planted_in_the_tests_of_a_copy(self):
        cases = [
            ("a sync test reaching the game's session lock",
             {"tests/sync/modpack_sync/planted_test.cpp": '#include "game/launch/minecraft_session_lock.hpp"\n'},
             ["tests/sync/modpack_sync/planted_test.cpp:1: sync includes game (game/launch/minecraft_session_lock.hpp)"]),
            ("a net test including the app's command caller",
             {"tests/net/transfer/planted_test.cpp": '#include "support/command_caller.hpp"\n'},
             ["tests/net/transfer/planted_test.cpp:1: net includes support/command_caller.hpp, a helper that reaches app "
              "(tests/support/command_caller.hpp:"]),
            ("a base helper raised to app, which every test including it then reaches",
             {"tests/support/temp_dir.hpp": '#include "app/store/install_root.hpp"\n'},
             ["tests/base/", "base includes support/temp_dir.hpp, a helper that reaches app "
              "(tests/support/temp_dir.hpp:", 'include "app/store/install_root.hpp")',
              "sync includes support/install_fixture.hpp, a helper that reaches app (tests/support/temp_dir.hpp:"]),
            ("a test including a fixture moved away",
             {"tests/sync/bundle/planted_test.cpp": '#include "support/no_such_fixture.hpp"\n'},
             ["tests/sync/bundle/planted_test.cpp:1: includes a test helper that is not there: support/no_such_fixture.hpp"]),
            ("a benchmark including a header that is not beside it",
             {"bench/planted_bench.cpp": '#include "no_such_tree.hpp"\n'},
             ["bench/planted_bench.cpp:1: include outside the layer groups: no_such_tree.hpp"]),
        ]
        with tempfile.TemporaryDirectory() as temp:
            copy = pathlib.Path(temp)
            copy_tree(copy)
            for name, files, expected in cases:
                with self.subTest(name), planted(copy, files):
                    result = run(copy)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    for text in expected:
                        self.assertIn(text, result.stderr)


class IncludeForms(unittest.TestCase):
    # Each case: the planted files and the faults expected (an empty list: the tree passes).
    CASES = [
        ("quoted, against the order", {"net/a/x.cpp": '#include "sync/b/y.hpp"\n'},
         ['src/net/a/x.cpp:1: net includes sync (sync/b/y.hpp), against base < net < sync < game < app < shell']),
        ("spaces after the hash", {"net/a/x.cpp": '#  include "sync/b/y.hpp"\n'},
         ["src/net/a/x.cpp:1: net includes sync (sync/b/y.hpp)"]),
        ("spaces before the hash and inside", {"net/a/x.cpp": '  # include "game/b/y.hpp"\n'},
         ["src/net/a/x.cpp:1: net includes game (game/b/y.hpp)"]),
        ("an angled group header", {"base/a/x.cpp": "#include <sync/b/y.hpp>\n"},
         ["src/base/a/x.cpp:1: base includes sync (sync/b/y.hpp)"]),
        ("an angled generated header in base", {"base/a/x.cpp": "#include <orvex/build_settings.hpp>\n"}, []),
        ("system and library headers", {"base/a/x.cpp": "#include <string>\n#include <fmt/format.h>\n#include <zlib.h>\n"}, []),
        ("a quoted header outside the groups", {"base/a/x.cpp": '#include "zlib.h"\n'},
         ["src/base/a/x.cpp:1: include outside the layer groups: zlib.h"]),
        ("a desktop header in the core, spaced", {"app/a/x.cpp": "#  include <gtk/gtk.h>\n"},
         ["src/app/a/x.cpp:1: the core (app) includes a desktop header: #  include <gtk/gtk.h>"]),
        ("a desktop header in the shell", {"shell/a/x.cpp": "#include <gtk/gtk.h>\n#include <glib.h>\n"}, []),
        ("a commented-out include", {"net/a/x.cpp": '// #include "sync/b/y.hpp"\n'}, []),
        ("an angled cycle",
         {"net/a/x.hpp": "#include <net/b/y.hpp>\n", "net/b/y.cpp": '#include "net/a/x.hpp"\n'},
         ["src/net/: the folders a, b include one another in a cycle (a -> b -> a):",
          "a -> b: src/net/a/x.hpp:1: #include <net/b/y.hpp>", 'b -> a: src/net/b/y.cpp:1: #include "net/a/x.hpp"']),
        ("a cycle through three folders",
         {"sync/a/x.hpp": '#include "sync/b/y.hpp"\n', "sync/b/y.hpp": '#include "sync/c/z.hpp"\n',
          "sync/c/z.cpp": '#  include "sync/a/x.hpp"\n'},
         ["src/sync/: the folders a, b, c include one another in a cycle (a -> b -> c -> a):"]),
        ("folders in layers", {"sync/a/x.hpp": '#include "sync/b/y.hpp"\n', "sync/b/y.hpp": '#include "sync/c/z.hpp"\n',
                               "sync/a/x.cpp": '#include "sync/c/z.hpp"\n'}, []),
        ("the command table from the commands and the shell",
         {"app/commands/x.cpp": '#include "app/commands/command_table.hpp"\n',
          "shell/bridge/y.cpp": '#include "app/commands/app_handle.hpp"\n'}, []),
        ("the AppHandle from another app folder", {"app/support/x.cpp": "# include <app/commands/app_handle.hpp>\n"},
         ["src/app/support/x.cpp:1: app/commands/app_handle.hpp is included only by src/app/commands/ and src/shell/"]),
        ("a test helper from src", {"net/a/x.cpp": '#include "support/https_server.hpp"\n'},
         ["src/net/a/x.cpp:1: include outside the layer groups: support/https_server.hpp"]),
        ("__has_include in an #if", {"net/a/x.cpp": '#if __has_include("sync/b/y.hpp")\n#endif\n'},
         ["src/net/a/x.cpp:1: net includes sync (sync/b/y.hpp)"]),
        ("__has_include angled, spaced, in an #elif",
         {"base/a/x.hpp": "#if 0\n#  elif defined(X) && __has_include( <app/b/y.hpp> )\n#endif\n"},
         ["src/base/a/x.hpp:2: base includes app (app/b/y.hpp)"]),
        ("__has_include of a desktop header in the core", {"game/a/x.cpp": "#if __has_include(<gtk/gtk.h>)\n#endif\n"},
         ["src/game/a/x.cpp:1: the core (game) includes a desktop header: #if __has_include(<gtk/gtk.h>)"]),
        ("__has_include of a library header, and one in a comment",
         {"base/a/x.cpp": '#if __has_include(<liburing.h>)\n#endif\n// __has_include("app/b/y.hpp")\n'}, []),
        ("an include continued with a backslash", {"net/a/x.cpp": '#include \\\n  "sync/b/y.hpp"\n'},
         ["src/net/a/x.cpp:1: net includes sync (sync/b/y.hpp)"]),
        ("a continued directive before an include keeps the line numbers",
         {"net/a/x.cpp": '#define A \\\n  1\n#include "game/b/y.hpp"\n'},
         ["src/net/a/x.cpp:3: net includes game (game/b/y.hpp)"]),
        ("an .ipp file", {"net/a/x.ipp": '#include "app/b/y.hpp"\n'},
         ["src/net/a/x.ipp:1: net includes app (app/b/y.hpp)"]),
        ("an .inc file", {"sync/a/x.inc": "#include <shell/b/y.hpp>\n"},
         ["src/sync/a/x.inc:1: sync includes shell (shell/b/y.hpp)"]),
    ]

    def test_each_form(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                assert_verdict(self, small_tree(temp, files, under="src"), expected)


class TestsAndBenchmarks(unittest.TestCase):
    # Each case: the planted files (paths from the tree's root) and the faults expected (none: it passes).
    CASES = [
        ("a test including a higher group", {"tests/net/a/x_test.cpp": '#include "sync/b/y.hpp"\n'},
         ["tests/net/a/x_test.cpp:1: net includes sync (sync/b/y.hpp), against base < net < sync < game < app < shell"]),
        ("a test including its own group, lower ones and the build settings",
         {"tests/sync/a/x_test.cpp": '#include "sync/b/y.hpp"\n#include "net/c/z.hpp"\n#include <orvex/build_settings.hpp>\n'},
         []),
        ("a test header of a group including a higher group", {"tests/game/a/fixture.hpp": '#include "app/b/y.hpp"\n'},
         ["tests/game/a/fixture.hpp:1: game includes app (app/b/y.hpp)"]),
        ("the command table from an app test outside app/commands",
         {"tests/app/vault/x_test.cpp": '#include "app/commands/command_table.hpp"\n'}, []),
        ("a helper that reaches app, from a net test",
         {"tests/support/caller.hpp": '#pragma once\n#include "app/commands/app_handle.hpp"\n',
          "tests/net/a/x_test.cpp": '#include "support/caller.hpp"\n'},
         ['tests/net/a/x_test.cpp:1: net includes support/caller.hpp, a helper that reaches app '
          '(tests/support/caller.hpp:2: #include "app/commands/app_handle.hpp")']),
        ("the same helper from an app test and a shell test",
         {"tests/support/caller.hpp": '#include "app/commands/app_handle.hpp"\n',
          "tests/app/a/x_test.cpp": '#include "support/caller.hpp"\n',
          "tests/shell/a/x_test.cpp": '#include <support/caller.hpp>\n'}, []),
        ("a helper reaching the game through a helper beside it",
         {"tests/support/a.hpp": '#include "b.hpp"\n', "tests/support/b.hpp": "#include <game/x/y.hpp>\n",
          "tests/sync/s/x_test.cpp": '#include "support/a.hpp"\n'},
         ["tests/sync/s/x_test.cpp:1: sync includes support/a.hpp, a helper that reaches game "
          "(tests/support/b.hpp:1: #include <game/x/y.hpp>)"]),
        ("helpers including one another, one of them net",
         {"tests/support/a.hpp": '#include "support/b.hpp"\n',
          "tests/support/b.hpp": '#include "support/a.hpp"\n#include "net/x/y.hpp"\n',
          "tests/base/s/x_test.cpp": '#include "support/a.hpp"\n'},
         ["tests/base/s/x_test.cpp:1: base includes support/a.hpp, a helper that reaches net"]),
        ("a helper that names no group, from a base test",
         {"tests/support/temp.hpp": "#include <string>\n", "tests/base/s/x_test.cpp": '#include "support/temp.hpp"\n'}, []),
        ("a helper ranked by __has_include",
         {"tests/support/a.hpp": '#if __has_include("sync/x/y.hpp")\n#endif\n',
          "tests/net/s/x_test.cpp": '#include "support/a.hpp"\n'},
         ["tests/net/s/x_test.cpp:1: net includes support/a.hpp, a helper that reaches sync"]),
        ("a helper with a desktop header, from a core test",
         {"tests/support/view.hpp": "#include <webkit2/webkit2.h>\n", "tests/app/a/x_test.cpp": '#include "support/view.hpp"\n'},
         ["tests/app/a/x_test.cpp:1: app includes support/view.hpp, a helper that reaches shell"]),
        ("a helper that is not there", {"tests/base/a/x_test.cpp": '#include "support/gone.hpp"\n'},
         ["tests/base/a/x_test.cpp:1: includes a test helper that is not there: support/gone.hpp"]),
        ("a desktop header in a core test", {"tests/game/a/x_test.cpp": "#include <gtk/gtk.h>\n"},
         ["tests/game/a/x_test.cpp:1: the core (game) includes a desktop header: #include <gtk/gtk.h>"]),
        ("desktop headers in a shell test and an e2e scenario",
         {"tests/shell/a/x_test.cpp": "#include <gtk/gtk.h>\n", "tests/e2e/x_test.cpp": "#include <glib.h>\n"}, []),
        ("a desktop header in a fuzzer", {"tests/fuzz/fuzz_x.cpp": "#include <gtk/gtk.h>\n"},
         ["tests/fuzz/fuzz_x.cpp:1: the core (app) includes a desktop header"]),
        ("the e2e harness from a core test", {"tests/app/a/x_test.cpp": '#include "e2e/e2e_harness.hpp"\n'},
         ["tests/app/a/x_test.cpp:1: app includes the e2e harness (e2e/e2e_harness.hpp), which is the shell's"]),
        ("a file beside the test, and one that is not there",
         {"tests/net/a/fixture.hpp": "", "tests/net/a/x_test.cpp": '#include "fixture.hpp"\n#include "other.hpp"\n'},
         ["tests/net/a/x_test.cpp:2: include outside the layer groups: other.hpp"]),
        ("a test folder that is no group", {"tests/tools/a/x.cpp": "#include <string>\n"},
         ["tests/tools/a/x.cpp: tests/tools/ is not a layer group"]),
        ("a test continued with a backslash, in an .inc file",
         {"tests/sync/a/x.inc": '#  include \\\n "game/b/y.hpp"\n'},
         ["tests/sync/a/x.inc:1: sync includes game (game/b/y.hpp)"]),
        ("a test's .ipp file with a higher group under __has_include",
         {"tests/base/a/x.ipp": "#if __has_include(<net/b/y.hpp>)\n#endif\n"},
         ["tests/base/a/x.ipp:1: base includes net (net/b/y.hpp)"]),
        ("a benchmark over every layer, with a helper and a header beside it",
         {"tests/support/caller.hpp": '#include "app/commands/app_handle.hpp"\n', "bench/tree.hpp": "",
          "bench/x_bench.cpp": '#include "shell/a/b.hpp"\n#include <gtk/gtk.h>\n#include "support/caller.hpp"\n'
                               '#include "tree.hpp"\n'}, []),
        ("a benchmark including what is not there",
         {"bench/x_bench.cpp": '#include "gone_tree.hpp"\n#include "support/gone.hpp"\n'},
         ["bench/x_bench.cpp:1: include outside the layer groups: gone_tree.hpp",
          "bench/x_bench.cpp:2: includes a test helper that is not there: support/gone.hpp"]),
        ("the fixtures and the scripts are not read",
         {"tests/fixtures/game/x.cpp": '#include "anything.hpp"\n', "tests/scripts/x.hpp": "#include <gtk/gtk.h>\n"}, []),
    ]

    def test_each_case(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                assert_verdict(self, small_tree(temp, files, under=""), expected)


if __name__ == "__main__":
    unittest.main()
