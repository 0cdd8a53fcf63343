#!/usr/bin/env python3
"""scripts/check_includes.py over the real tree, over copies of it with a fault planted, and over small
trees of its own: what it refuses and what it lets through, include form by include form."""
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


def plant(root: pathlib.Path, files: dict[str, str]) -> None:
    for relative, text in files.items():
        path = root / "src" / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        with path.open("a", encoding="utf-8") as out:
            out.write(text)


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
    ]

    def test_each_form(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                root = pathlib.Path(temp)
                (root / "src").mkdir()
                plant(root, files)
                result = run(root)
                if not expected:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                for text in expected:
                    self.assertIn(text, result.stderr)


if __name__ == "__main__":
    unittest.main()
