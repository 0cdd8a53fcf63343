#include "sync/modpack_state/modpack_floor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sync/modpack_state/file_name.hpp"
#include "sync/modpack_state/pack_version.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::modpack_state {
namespace {

using testing::HasSubstr;

TEST(PackVersion, ComparesByNumericPartsIgnoringSuffixes) {
  using enum PackVersionOrder;
  struct Case {
    const char* a;
    const char* b;
    PackVersionOrder order;
  };
  const Case cases[] = {
      {"1.10", "1.9", greater},
      {"1.3.9", "1.4.0", less},
      {"1.2", "1.2.0", equal},
      {"2.0.0-rc1", "2.0.0", equal},
      {"2.0.0+build7", "2.0.0", equal},
      {"2.0.0+build-7", "2.0", equal},
      {"1.0.0.1", "1.0", greater},
      {"18446744073709551615", "18446744073709551614", greater},
      {"18446744073709551616", "1", unparseable},
      {"abc", "1.0", unparseable},
      {"1.0", "", unparseable},
      {"1..0", "1.0", unparseable},
      {"1.0.", "1.0", unparseable},
      {"+1", "1", unparseable},
      {"-1", "1", unparseable},
      {"v1.0", "1.0", unparseable},
      {" 1.0", "1.0", unparseable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compare_pack_versions(c.a, c.b), c.order);
  }
}

TEST(SanitizeFileName, OneSafeNameForAnySlug) {
  struct Case {
    const char* slug;
    const char* name;
  };
  const Case cases[] = {
      {"ulmar-1.2_b", "ulmar-1.2_b"}, {"../x", "_x"},       {"...", "default"}, {"", "default"},
      {"a/b\\c", "a_b_c"},            {".hidden.", "hidden"}, {"caf\xc3\xa9", "caf_"},
      {"\xe6\x97\xa5\xe6\x9c\xac", "__"}, {"\xff" "a", "_a"},  {"a b", "a_b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slug);
    EXPECT_EQ(sanitize_file_name(c.slug), c.name);
  }
}

class ModpackFloor : public testing::Test {
 protected:
  test::TempDir data;
  platform::DataDir data_dir = data.path();
  std::filesystem::path floor_file() const { return data / ".modpack-floor" / "ulmar"; }
};

TEST_F(ModpackFloor, RefusesOnlyWithTheVariableAtOneAndRaisesTheFloor) {
  constexpr std::string_view warn_139 =
      "WARN orvex_ulmar_launcher_lib::commands: Anti-rejeu modpack (observation): version 1.3.9 < floor 1.4.0 — "
      "accepté car ORVEX_MODPACK_FLOOR≠1.";
  const std::string refusal =
      "Synchronisation refusée (anti-rejeu) : la version proposée (1.3.9) est plus ancienne que la version maximale "
      "déjà installée (1.4.0).";
  struct Case {
    const char* name;
    std::optional<std::string> floor;  // the file's content before; none: no file
    std::string version;
    std::optional<std::string> env;  // ORVEX_MODPACK_FLOOR; none: unset
    std::string error;               // empty: success
    std::string_view warn;           // the one WARN line expected, or none
    std::optional<std::string> after;  // the file's content after
  };
  const Case cases[] = {
      {"first sync", std::nullopt, "1.4.0", std::nullopt, "", {}, "1.4.0"},
      {"older, unset", "1.4.0", "1.3.9", std::nullopt, "", warn_139, "1.4.0"},
      {"older, 1", "1.4.0", "1.3.9", "1", refusal, {}, "1.4.0"},
      {"older, true", "1.4.0", "1.3.9", "true", "", warn_139, "1.4.0"},
      {"older, space 1", "1.4.0", "1.3.9", " 1", "", warn_139, "1.4.0"},
      {"older, 01", "1.4.0", "1.3.9", "01", "", warn_139, "1.4.0"},
      {"older, empty", "1.4.0", "1.3.9", "", "", warn_139, "1.4.0"},
      {"older, floor with line break, 1", "1.4.0\n", " 1.3.9\n", "1", refusal, {}, "1.4.0\n"},
      {"newer raises", "1.4.0", "1.10.0", "1", "", {}, "1.10.0"},
      {"equal, other spelling", "1.4.0", "1.4", "1", "", {}, "1.4"},
      {"equal, pre-release", "2.0.0", "2.0.0-beta", "1", "", {}, "2.0.0-beta"},
      {"equal, same text", "1.4.0\n", "1.4.0", std::nullopt, "", {}, "1.4.0\n"},
      {"letters-only version", "1.4.0", "latest", "1", "", {}, "1.4.0"},
      {"letters-only version, no floor", std::nullopt, "latest", "1", "", {}, std::nullopt},
      {"letters-only floor", "abc", "1.0.0", "1", "", {}, "1.0.0"},
      {"empty floor file", " \n", "0.1", "1", "", {}, "0.1"},
      {"version trimmed", std::nullopt, "  1.5.0 \n", std::nullopt, "", {}, "1.5.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data / ".modpack-floor");
    if (c.floor) data.write_file(".modpack-floor/ulmar", *c.floor);
    std::map<std::string, std::string, std::less<>> vars;
    if (c.env) vars.emplace("ORVEX_MODPACK_FLOOR", *c.env);

    test::LogCapture capture("info");
    auto checked = check_modpack_floor(data_dir, "ulmar", c.version, platform::fixed_env(vars));
    if (c.error.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), c.error);
    }
    if (c.warn.empty()) {
      EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    } else {
      EXPECT_THAT(capture.lines(), testing::ElementsAre(std::string(c.warn)));
    }
    if (c.after) {
      EXPECT_EQ(test::read_whole_file(floor_file()), *c.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(floor_file()));
    }
  }
}

TEST_F(ModpackFloor, OneFileNamedBySanitisedSlug) {
  ASSERT_TRUE(check_modpack_floor(data_dir, "../x", "3.0", platform::fixed_env({})));
  ASSERT_TRUE(check_modpack_floor(data_dir, "...", "1.0", platform::fixed_env({})));
  EXPECT_EQ(test::read_whole_file(data / ".modpack-floor" / "_x"), "3.0");
  EXPECT_EQ(test::read_whole_file(data / ".modpack-floor" / "default"), "1.0");
  EXPECT_EQ(modpack_floor_path(data_dir, ""), data / ".modpack-floor" / "default");
  // A slug sharing the sanitised name shares the floor.
  EXPECT_FALSE(check_modpack_floor(data_dir, "/x", "2.0", platform::fixed_env({{"ORVEX_MODPACK_FLOOR", "1"}})));
}

TEST_F(ModpackFloor, AFloorThatCannotBeReadOrWrittenNeverFailsTheCheck) {
  // A folder where the slug's file belongs: no floor to read, and none can be written.
  data.make_dir(".modpack-floor/ulmar");
  test::LogCapture capture("info");
  EXPECT_TRUE(check_modpack_floor(data_dir, "ulmar", "1.0.0", platform::fixed_env({{"ORVEX_MODPACK_FLOOR", "1"}})));
  EXPECT_TRUE(std::filesystem::is_directory(floor_file()));
  EXPECT_TRUE(capture.contains("Plancher anti-rejeu non enregistré"));

  const platform::DataDir no_data = std::unexpected(std::string("no home"));
  EXPECT_EQ(modpack_floor_path(no_data, "ulmar"), std::nullopt);
  EXPECT_TRUE(check_modpack_floor(no_data, "ulmar", "1.0.0", platform::fixed_env({})));
}

}  // namespace
}  // namespace orvex::modpack_state
