// No secret and no home path leaves the machine in a support archive: a data folder full of
// real-looking secrets in every place the launcher and the game write them, reported, and every
// entry searched for any 12-byte piece of any of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/support/support_report.hpp"
#include "support/temp_dir.hpp"
#include "zip_reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvex;
using orvex::test::TempDir;

// Base64url text of a fixed seed: unique per seed, stable per run.
std::string token(std::uint32_t seed, std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    out.push_back(kAlphabet[(state >> 33) % 64]);
  }
  return out;
}

std::string jwt(std::uint32_t seed) {
  return "eyJ" + token(seed, 33) + "." + "eyJ" + token(seed + 1000, 60) + "." + token(seed + 2000, 43);
}
std::string session_token(std::uint32_t seed) { return token(seed, 64) + "." + token(seed + 3000, 43); }
std::string refresh_token(std::uint32_t seed) {
  return "M.C507_BAY.0.U.-" + token(seed, 80) + "!" + token(seed + 4000, 24) + "$$";
}
std::string hex_id(std::uint32_t seed, std::size_t length) {
  std::string out;
  for (const char c : token(seed, length)) out.push_back("0123456789abcdef"[static_cast<unsigned char>(c) % 16]);
  return out;
}

// The text without the filler lines (only "x"), which hold nothing to find and would make every
// search walk 50 MiB.
std::string without_filler(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl == std::string_view::npos ? text.size() : nl + 1);
    const std::string_view body = line.substr(0, line.back() == '\n' ? line.size() - 1 : line.size());
    if (body.size() < 100 || body.find_first_not_of('x') != std::string_view::npos) out.append(line);
    text.remove_prefix(line.size());
  }
  return out;
}

struct Layout {
  const char* name;
  bool data_under_home;
};

class SupportLeak : public testing::TestWithParam<Layout> {};

TEST_P(SupportLeak, NoSecretOrHomeInAnyEntry) {
  TempDir dir;
  const fs::path home = dir.make_dir("home/steve");
  const fs::path data = GetParam().data_under_home ? dir.make_dir("home/steve/.local/share/fr.vesk-lorn.orvex-ulmar")
                                                   : dir.make_dir("xdg/fr.vesk-lorn.orvex-ulmar");
  std::vector<std::string> secrets;
  auto secret = [&](std::string s) -> std::string {
    secrets.push_back(s);
    return s;
  };

  fs::create_directories(data / "logs");
  std::ofstream log(data / "logs/launcher.log", std::ios::binary);
  log << "[2025-03-01T08:00:00Z INFO orvex_ulmar_launcher_lib] Launcher v2.0.10 started\n"
      << "[INFO] Setting user: Steve\n"
      << "[DEBUG] GET https://api.orvex.test/api/x?access_token=" << secret(token(1, 40)) << "&sig="
      << secret(token(2, 43)) << "&page=2\n"
      << "Authorization: Bearer " << secret(token(3, 50)) << "\r\n"
      << "  authorization: " << secret(jwt(4)) << "\n"
      << "[INFO] session token issued " << secret(session_token(5)) << "\n"
      << "[INFO] refreshed, refresh_token=" << secret(refresh_token(6)) << " ok\n"
      << "{\"accessToken\":\"" << secret(jwt(7)) << "\",\"refreshToken\":\"" << secret(refresh_token(8))
      << "\",\"launcherToken\":\"" << secret(session_token(9)) << "\"}\n"
      << "{\n  \"customToken\": \"" << secret(token(10, 48)) << "\",\n  \"accessToken\":\n    \""
      << secret(jwt(11)) << "\"\n}\n"
      << "[INFO] data at " << data.string() << "/logs, home " << home.string() << "/Documents\n";
  // Filler up to a JSON value that the 50 MiB view cuts 20 bytes in.
  const std::string cut_head = "    \"accessToken\": \"";
  const std::string cut_secret = secret("CUT" + token(12, 61));
  const std::uint64_t cap = 52'428'800;
  std::uint64_t written = static_cast<std::uint64_t>(log.tellp());
  const std::uint64_t filler = cap - 20 - cut_head.size() - written;
  const std::string line = std::string(1023, 'x') + "\n";
  for (std::uint64_t i = 0; i < filler / line.size(); ++i) log << line;
  log << std::string(filler % line.size() - 1, 'x') << "\n";
  log << cut_head << cut_secret << "\"\n";
  log.close();

  auto write = [&](const fs::path& relative, const std::string& content) {
    fs::create_directories((data / relative).parent_path());
    orvex::test::write_whole_file(data / relative, content);
  };
  write("logs/launcher.log.1", "[INFO] old token=" + secret(token(13, 40)) + "\n");
  write("logs/minecraft-20250301-120000.log",
        "[main/INFO]: Setting user: Steve\n"
        "[main/INFO]: Launching with --username Steve --version 1.20.1 --accessToken " + secret(jwt(14)) +
            " --uuid " + secret(hex_id(15, 32)) + " --xuid " + secret("2535" + hex_id(16, 12)) + " --clientId " +
            secret(hex_id(17, 8) + "-" + hex_id(18, 4) + "-" + hex_id(19, 4)) + " --userType msa\n"
        "--accessToken\n" + secret(jwt(20)) + "\n"
        "\tat net.minecraft.client.Main.main(Main.java:42)\n"
        "[main/INFO]: game dir " + home.string() + "/.minecraft\n");
  write("game/crash-reports/crash-2025-03-01_12.00.00-client.txt",
        "---- Minecraft Crash Report ----\n\tat net.minecraft.client.Minecraft.run(Minecraft.java:100)\n"
        "JVM Flags: --accessToken=" + secret(jwt(21)) + "\n");
  write("modpacks/orvex/current/hs_err_pid4242.log",
        "# A fatal error has been detected by the Java Runtime Environment:\n"
        "java_command: net.minecraft.client.main.Main --accessToken " + secret(jwt(22)) + " --uuid " +
            secret(hex_id(23, 32)) + " --xuid " + secret("2535" + hex_id(24, 12)) + " --clientId '" +
            secret(hex_id(25, 20)) + "'\n"
        "\tat java.lang.Thread.run(Thread.java:833)\nHOME=" + home.string() + "\n");
  write("modpacks/orvex/current/.orvex-manifest.json",
        "{\n  \"installedAt\": \"2025-03-01\",\n  \"token\": \"" + secret(session_token(26)) + "\"\n}");
  write("modpacks/orvex/current/mods/a.jar", "jar");
  write("settings.json", "{\"apiKey\":\"" + secret(token(27, 32)) + "\",\"password\":\"" + secret(token(28, 16)) + "\"}");
  write(".device.key", secret(token(29, 44)));
  write("orvex-ulmar-launcher.json", "{\"auth\":{\"session\":\"" + secret(token(30, 40)) + "\"}}");

  const platform::FakeClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 12h);
  const auto result = support::generate_support_report(
      data, support::ReportInputs{clock, dir / "no-system", platform::fixed_env({{"HOME", home.string()}})});
  ASSERT_TRUE(result) << result.error();
  const auto entries = orvex::test::read_zip(result->zipPath);
  EXPECT_THAT(orvex::test::entry_names(entries),
              testing::UnorderedElementsAreArray(
                  {"support/launcher.log", "support/minecraft-20250301-120000.log",
                   "support/crash_crash-2025-03-01_12.00.00-client.txt", "support/system-info.txt",
                   "support/modpack-state.json", "support/modpack-orvex-current-local-install.json",
                   "support/modpack-orvex-current-hs_err_pid4242.log", "support/launcher-settings.json"}));

  std::vector<std::string> needles = secrets;
  needles.push_back(home.string());
  for (const auto& entry : entries) {
    const std::string content = without_filler(entry.content);
    for (const std::string& needle : needles) {
      for (std::size_t at = 0; at + 12 <= needle.size(); ++at) {
        const std::string window = needle.substr(at, 12);
        ASSERT_EQ(content.find(window), std::string::npos)
            << entry.name << " holds \"" << window << "\" of " << needle.substr(0, 40);
      }
    }
  }
  const auto text_of = [&](std::string_view name) {
    for (const auto& e : entries) {
      if (e.name == name) return e.content;
    }
    return std::string();
  };
  EXPECT_THAT(text_of("support/launcher.log"), testing::HasSubstr("[INFO] Setting user: Steve\n"));
  EXPECT_THAT(text_of("support/launcher.log"), testing::EndsWith("    \"accessToken\": \"<REDACTED>"));
  EXPECT_EQ(entries.size(), 8u);
  EXPECT_THAT(text_of("support/minecraft-20250301-120000.log"),
              testing::HasSubstr("Setting user: Steve\n[main/INFO]: Launching with --username Steve"));
  EXPECT_THAT(text_of("support/minecraft-20250301-120000.log"),
              testing::HasSubstr("\tat net.minecraft.client.Main.main(Main.java:42)\n"));
  EXPECT_THAT(text_of("support/modpack-orvex-current-hs_err_pid4242.log"),
              testing::HasSubstr("\tat java.lang.Thread.run(Thread.java:833)\n"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SupportLeak,
                         testing::Values(Layout{"data_under_home", true}, Layout{"data_elsewhere", false}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
