#!/usr/bin/env python3
"""scripts/check_unity_names.py over the real tree, over a copy of it with a pair planted, and over small
trees of its own: which names local to a source it counts, and which pairs it refuses."""
import importlib.util
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_unity_names.py"


def run(root: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True, timeout=120)


def plant(root: pathlib.Path, files: dict[str, str]) -> None:
    """Each text appended to its file: under tests/ when the name says so, else under src/."""
    for relative, text in files.items():
        path = root / relative if relative.startswith("tests/") else root / "src" / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        with path.open("a", encoding="utf-8") as out:
            out.write(text)


def load_script():
    spec = importlib.util.spec_from_file_location("check_unity_names", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def small_tree(temp: str, files: dict[str, str]) -> pathlib.Path:
    root = pathlib.Path(temp)
    for group in ("base", "net", "sync", "game", "app", "shell"):
        (root / "src" / group).mkdir(parents=True, exist_ok=True)
    plant(root, files)
    return root


def anonymous(namespace: str, body: str) -> str:
    return f"namespace {namespace} {{\nnamespace {{\n{body}\n}}  // namespace\n}}  // namespace {namespace}\n"


class RealTree(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_pair_planted_in_a_copy_of_the_tree(self):
        # The pair the support report once had: one helper of the same name in two of its sources.
        helper = anonymous("orvex::support", "bool present(const std::filesystem::path& path) { return true; }")
        with tempfile.TemporaryDirectory() as temp:
            copy = pathlib.Path(temp)
            shutil.copytree(ROOT / "src", copy / "src")
            plant(copy, {"app/support/support_report.cpp": helper, "app/support/modpack_state.cpp": helper})
            result = run(copy)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("orvex_app: `orvex::support::present` is local to 2 of its sources", result.stderr)
            self.assertIn("src/app/support/modpack_state.cpp:", result.stderr)
            self.assertIn("src/app/support/support_report.cpp:", result.stderr)
            self.assertIn("check_unity_names: 1 name(s) local to more than one source of a target", result.stderr)

    def test_a_pair_planted_in_a_test_program(self):
        # The two JSON helpers of the launch tests met once a test was added before them.
        helper = anonymous("orvex::launch", "json::Value parse(std::string_view text) { return {}; }")
        with tempfile.TemporaryDirectory() as temp:
            copy = pathlib.Path(temp)
            shutil.copytree(ROOT / "src", copy / "src")
            shutil.copytree(ROOT / "tests", copy / "tests")
            plant(copy, {"tests/game/launch/natives_test.cpp": helper,
                         "tests/game/launch/version_records_test.cpp": helper})
            result = run(copy)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("test_game_launch: `orvex::launch::parse` is local to 2 of its sources", result.stderr)


class LocalNames(unittest.TestCase):
    # Each case: the planted files and the faults expected (an empty list: the tree passes).
    CASES = [
        ("one function in two folders of one group",
         {"app/a/x.cpp": anonymous("orvex", "int helper() { return 1; }"),
          "app/b/y.cpp": "#include <x>\n" + anonymous("orvex", "int helper() {\n  return 2;\n}")},
         ["orvex_app: `orvex::helper` is local to 2 of its sources, which one batch of the unity build may join: "
          "src/app/a/x.cpp:3, src/app/b/y.cpp:4"]),
        ("one function in two groups, two libraries",
         {"base/a/x.cpp": anonymous("orvex", "int helper() { return 1; }"),
          "app/b/y.cpp": anonymous("orvex", "int helper() { return 2; }")},
         []),
        ("overloads of one name", {"net/a/x.cpp": anonymous("orvex::n", "void put(int) {}"),
                                   "net/b/y.cpp": anonymous("orvex::n", "void put(const char*, long) {}")},
         ["`orvex::n::put` is local to 2"]),
        ("a type, an alias and a constant",
         {"sync/a/x.cpp": anonymous("orvex::s", "struct Row : Base {\n int a;\n};\nusing Rows = std::vector<Row>;\n"
                                                "constexpr std::size_t kLimit = 4;"),
          "sync/b/y.cpp": anonymous("orvex::s", "class Row final {};\nusing Rows = int;\n"
                                                "const std::array<int, 2> kLimit{1, 2};")},
         ["`orvex::s::Row` is local to 2", "`orvex::s::Rows` is local to 2", "`orvex::s::kLimit` is local to 2"]),
        ("templates, an enum, a lambda and a variable braced",
         {"game/a/x.cpp": anonymous("orvex::g", "template <class T, int N = 2>\nT twice(T t) { return t + t; }\n"
                                                "enum class Kind : std::uint8_t { a, b };\n"
                                                "const auto pick = [](int a, int b) { return a < b ? a : b; };\n"
                                                "std::string label{\"x\"};"),
          "game/b/y.cpp": anonymous("orvex::g", "template <class T>\nstruct twice {};\nenum Kind { c };\n"
                                                "int pick(int);\nint label() { return 0; }")},
         ["`orvex::g::twice`", "`orvex::g::Kind`", "`orvex::g::pick`", "`orvex::g::label`"]),
        ("static free functions and namespace constants",
         {"base/a/x.cpp": "namespace orvex {\nstatic int count_of(int n) { return n; }\nconst int kBase = 1;\n}\n",
          "base/b/y.cpp": "namespace orvex {\nstatic int count_of(long n);\nconstexpr int kBase = 2;\n}\n"},
         ["`orvex::count_of` is local to 2", "`orvex::kBase` is local to 2"]),
        ("a namespace inside the anonymous one",
         {"app/a/x.cpp": anonymous("orvex::a", "namespace detail {\nint depth();\n}"),
          "app/b/y.cpp": anonymous("orvex::a", "namespace detail {\nint depth() { return 0; }\n}")},
         ["`orvex::a::detail::depth` is local to 2"]),
        ("one name in two namespaces", {"game/a/x.cpp": anonymous("orvex::java", "constexpr int kTarget = 1;"),
                                        "game/b/y.cpp": anonymous("orvex::launch", "constexpr int kTarget = 2;")}, []),
        ("one name in two libraries", {"app/a/x.cpp": anonymous("orvex", "int helper();"),
                                       "shell/b/y.cpp": anonymous("orvex", "int helper();")}, []),
        ("names with external linkage or inside classes and functions",
         {"base/a/x.cpp": "namespace orvex {\ninline constexpr int kShared = 1;\nextern const int kOut;\n"
                          "struct Table {\n  static int make();\n  static constexpr int kRows = 2;\n};\n"
                          "int Table::make() {\n  static int made = 0;\n  return ++made;\n}\n"
                          "constexpr int square(int n) { return n * n; }\nint used();\n}\n",
          "net/b/y.cpp": "namespace orvex {\ninline constexpr int kShared = 1;\nextern const int kOut;\n"
                         "struct Index {\n  static int make();\n  static constexpr int kRows = 3;\n};\n"
                         "int Index::make() {\n  static int made = 0;\n  return made;\n}\n"
                         "constexpr int square(int n);\nint used() { return 0; }\n}\n"}, []),
        ("namespace aliases, forward declarations, using-declarations",
         {"sync/a/x.cpp": anonymous("orvex", "namespace fs = std::filesystem;\nstruct Later;\nusing std::swap;\n"
                                             "using namespace std::chrono;\nstatic_assert(sizeof(int) == 4);"),
          "sync/b/y.cpp": anonymous("orvex", "namespace fs = std::filesystem;\nstruct Later;\nusing std::swap;\n"
                                             "using namespace std::chrono;\nstatic_assert(sizeof(int) == 4);")}, []),
        ("names in comments, strings and preprocessor lines",
         {"base/a/x.cpp": anonymous("orvex", "// int helper();\nconst char* kText = \"int helper();\";"),
          "base/b/y.cpp": anonymous("orvex", "/* int helper();\n */\n#define HELPER int helper();\n"
                                             "const char* kOther = R\"(int helper() { })\";")}, []),
        ("a declaration and its definition in one source",
         {"app/a/x.cpp": anonymous("orvex", "int helper();\nint helper() { return 1; }")}, []),
        ("headers", {"base/a/x.hpp": anonymous("orvex", "int helper();"),
                     "base/b/y.hpp": anonymous("orvex", "int helper();")}, []),
        ("two tests of one program",
         {"tests/sync/verify/a_test.cpp": anonymous("orvex::verify", "constexpr std::int64_t kSecond = 1;"),
          "tests/sync/verify/b_test.cpp": anonymous("orvex::verify", "constexpr std::int64_t kSecond = 1;")},
         ["test_sync_verify: `orvex::verify::kSecond` is local to 2 of its sources, which one batch of the unity "
          "build may join: tests/sync/verify/a_test.cpp:3, tests/sync/verify/b_test.cpp:3"]),
        ("the tests' helpers", {"tests/support/a.cpp": anonymous("orvex::test", "void fail();"),
                                "tests/support/b.cpp": anonymous("orvex::test", "void fail(int);")},
         ["orvex_test_support: `orvex::test::fail` is local to 2"]),
        ("tests of two programs, test macros, one alias declared again",
         {"tests/sync/verify/a_test.cpp": anonymous("orvex::t", "int helper();\n"
                                                                "using Strings = std::vector<std::string>;\n"
                                                                "TEST(Suite, One) {\n  EXPECT_TRUE(true);\n}"),
          "tests/sync/verify/b_test.cpp": anonymous("orvex::t", "using Strings = std::vector<std::string>;\n"
                                                                "TEST(Suite, Two) {}"),
          "tests/sync/staging/c_test.cpp": anonymous("orvex::t", "int helper();")}, []),
        ("one alias for two types", {"base/a/x.cpp": anonymous("orvex", "using Calls = std::vector<int>;"),
                                     "base/b/y.cpp": anonymous("orvex", "using Calls = std::vector<long>;")},
         ["`orvex::Calls` is local to 2"]),
        ("a folder of src/ no library holds", {"tools/a/x.cpp": "int main() {}\n"},
         ["src/tools/: a group that no library of LIBRARIES in check_unity_names.py holds"]),
    ]

    def test_each_form(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                result = run(small_tree(temp, files))
                if not expected:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                for text in expected:
                    self.assertIn(text, result.stderr)

    def test_the_libraries_come_from_the_one_mapping(self):
        # Groups that one library holds share its batches; each group a library of its own, they never meet.
        files = {"base/a/x.cpp": anonymous("orvex", "int helper();"),
                 "net/b/y.cpp": anonymous("orvex", "int helper();"),
                 "net/c/z.cpp": anonymous("orvex", "int helper();")}
        script = load_script()
        with tempfile.TemporaryDirectory() as temp:
            root = small_tree(temp, files)
            script.LIBRARIES = {"orvex_core": ["base", "net", "sync", "game", "app"], "orvex_shell": ["shell"]}
            faults = script.check(root)
            self.assertEqual(len(faults), 1)
            self.assertIn("src/base/a/x.cpp:3", faults[0])
            script.LIBRARIES = {f"orvex_{group}": [group] for group in ("base", "net", "sync", "game", "app", "shell")}
            faults = script.check(root)
            self.assertEqual(faults, ["orvex_net: `orvex::helper` is local to 2 of its sources, which one batch of "
                                      "the unity build may join: src/net/b/y.cpp:3, src/net/c/z.cpp:3"])


if __name__ == "__main__":
    unittest.main()
