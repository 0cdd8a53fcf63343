/*
 * Exercises the one-file cache of the last signed manifest. Writing verifies the text and touches
 * the file only if that passes; loading verifies the stored text again and then decides whether it
 * can serve the platform asked for. The file may change between the two calls, so a good write
 * does not vouch for a later load. Each test has its own temporary folder and a clock that moves
 * only when set, which makes the file's bytes predictable.
 */
#include "sync/modpack_state/cached_signed_manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/manifest_signer.hpp"
#include "base/platform/clock.hpp"
#include "support/temp_dir.hpp"

namespace orvex::modpack_state {
namespace {

using testing::StartsWith;
using namespace std::chrono_literals;

// Works on its own copy and changes the first match only. A missing pattern is recorded as a
// failure and the text is returned as it came.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The body of a JSON string holding `text` (no control characters in it but line breaks).
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    // A quote or backslash gets a backslash before it and is then added itself, so `"a\b"` becomes
    // `\"a\\b\"`.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Unsigned texts that do not ask for a signature themselves: the cache must refuse them on its own
// rule, not on the text's flag.
std::string unsigned_not_requiring() {
  return replaced(test::manifest_text(), R"("requireSignature": true)", R"("requireSignature": false)");
}
std::string unsigned_without_flag() {
  // Takes the preceding comma and line break along, so the object stays valid JSON. The match
  // depends on the exact layout of `manifest_text()`.
  return replaced(test::manifest_text(), ",\n  \"requireSignature\": true", "");
}

// A refused write returns this text alone, while a refused load puts `Manifest local signé refusé:
// ` in front of it.
constexpr std::string_view kUnsignedRefused =
    "Manifest non signé alors que la signature est requise. Synchronisation bloquée.";

// A cache file around `raw`, whatever it holds: the writer would keep only a verified text.
std::string cache_file_holding(std::string_view raw) {
  // Doubled braces come out as single ones, because this is a format string.
  return fmt::format(R"({{"platform": "linux", "manifestRaw": "{}", "cachedAt": "2025-03-01T08:00:00.500+00:00"}})",
                     escaped(raw));
}

constexpr std::string_view linux_only_files =
    R"([{"path": "mods/a.jar", "url": "https://cdn.orvex.test/a.jar", "size": 3, "sha256": "ab", "platforms": ["linux"]}])";

class CachedSignedManifest : public testing::Test {
 protected:
  test::TempDir data;
  // Built from `data`, which must stay declared above it. The `app` folder does not exist yet, so
  // the first write has to create it.
  platform::DataDir data_dir = data / "app";
  // Neither the write nor the load takes a key, so this signer has to match the public key that
  // the code under test uses by itself. Texts signed by a `fresh()` signer are refused.
  test::ManifestSigner signer = test::ManifestSigner::fixture();
  // Stands at 2025-03-01 08:00:00.500 UTC. The half second makes the fraction in `cachedAt`
  // visible.
  platform::FakeClock clock{std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::March / 1 / 2025) + 8h + 500ms)};

  // Spelled out here and not taken from `cached_manifest_path`, so a changed file name or folder
  // is noticed.
  std::filesystem::path cache_file() const { return data / "app" / "last-signed-manifest.json"; }
  std::string signed_manifest(std::string_view files = "[]") const {
    return signer.sign(test::manifest_text("1.4.0", files));
  }
};

TEST_F(CachedSignedManifest, WritesThePrettyRecordWithoutFinalLineBreak) {
  // One line, so the expected bytes stay readable; the quotes are escaped in the file.
  auto canonical = trust::manifest_signed_bytes(*json::parse(test::manifest_text()));
  // Drops the opening brace of the canonical text and puts a new one with the signature before it:
  // `{"a":1}` becomes `{"signature":"…","a":1}`. The signature may stand first because it is not
  // part of the signed bytes.
  const std::string raw =
      fmt::format("{{\"signature\":\"{}\",{}", signer.signature_of(test::manifest_text()), canonical->substr(1));

  struct Case {
    std::chrono::nanoseconds after_start;
    std::string cached_at;
  };
  // The fraction takes 0, 3, 6 or 9 digits, whichever is the shortest that loses nothing. From a
  // start at .500 s, going back 500 ms leaves no fraction, going back 499,999 µs leaves 1 µs and
  // so six digits, and 123,456 ns past the full second needs nine.
  const Case cases[] = {
      {0ns, "2025-03-01T08:00:00.500+00:00"},
      {-500ms, "2025-03-01T08:00:00+00:00"},
      {123456ns - 500ms, "2025-03-01T08:00:00.000123456+00:00"},
      {-499'999us, "2025-03-01T08:00:00.000001+00:00"},
  };
  // Read once before the loop, so the offsets count from the same start and do not add up.
  const auto start = clock.now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cached_at);
    // The cast cuts off what is finer than the system clock's tick, so the nine-digit case needs a
    // clock that counts in nanoseconds.
    clock.set(start + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.after_start));
    ASSERT_TRUE(write_cached_signed_manifest(data_dir, "linux", raw, clock));
    EXPECT_EQ(test::read_whole_file(cache_file()),
              fmt::format("{{\n  \"platform\": \"linux\",\n  \"manifestRaw\": \"{}\",\n  \"cachedAt\": \"{}\"\n}}",
                          escaped(raw), c.cached_at));
  }
}

TEST_F(CachedSignedManifest, StoresOnlyAVerifiedText) {
  const std::string good = signed_manifest();
  ASSERT_TRUE(write_cached_signed_manifest(data_dir, "linux", good, clock));
  // Taken after a good write: a refused one must leave the earlier cache usable, not merely report
  // an error.
  const std::string before = test::read_whole_file(cache_file());

  struct Case {
    const char* name;
    std::string raw;
    std::string error;
  };
  // The three unsigned rows show that the cache demands a signature whatever the text's own flag
  // says. Changing `Ulmar` to `Ulmbr` keeps the JSON valid and equally long, so only the signature
  // can give it away.
  const Case cases[] = {
      {"unsigned", test::manifest_text(), std::string(kUnsignedRefused)},
      {"unsigned, asking for no signature", unsigned_not_requiring(), std::string(kUnsignedRefused)},
      {"unsigned, without the flag", unsigned_without_flag(), std::string(kUnsignedRefused)},
      {"changed byte", replaced(good, "\"Ulmar\"", "\"Ulmbr\""),
       "Signature du manifest invalide. Synchronisation bloquée pour protéger l'installation."},
      {"another key", test::ManifestSigner::fresh().sign(test::manifest_text()),
       "Signature du manifest invalide. Synchronisation bloquée pour protéger l'installation."},
      {"not JSON", "{", "Manifest JSON invalide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Uses another platform than the stored one, so even a write that changed nothing but the
    // platform would show in the file's bytes.
    auto written = write_cached_signed_manifest(data_dir, "windows", c.raw, clock);
    ASSERT_FALSE(written);
    // Only the outermost message is passed on: the text `{` also has a parse cause, yet the error
    // stops at `Manifest JSON invalide`.
    EXPECT_EQ(written.error(), c.error);
    EXPECT_EQ(test::read_whole_file(cache_file()), before);
  }
}

TEST_F(CachedSignedManifest, PathFailuresAreTheirOwnTexts) {
  // A data folder that could not be found is passed in as an error value, and its reason must come
  // back behind the same prefix from both calls.
  const platform::DataDir no_data = std::unexpected(std::string("no home"));
  EXPECT_EQ(cached_manifest_path(no_data).error(), "app_data_dir unavailable: no home");
  EXPECT_EQ(load_cached_signed_manifest(no_data, "linux").error(), "app_data_dir unavailable: no home");

  // A file where the data folder should be.
  data.write_file("app", "");
  // The text is properly signed, so this failure can only come from the file system. The wording
  // and number depend on the system, so just the `(os error N)` ending is checked.
  auto written = write_cached_signed_manifest(data_dir, "linux", signed_manifest(), clock);
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error(), testing::EndsWith(")"));
  EXPECT_THAT(written.error(), testing::HasSubstr("(os error "));
}

TEST_F(CachedSignedManifest, LoadsBackOnlyAVerifiedRecordForAUsablePlatform) {
  const std::string linux_only = signed_manifest(linux_only_files);
  // The second entry names no platforms and so fits every one, which is enough for the whole
  // manifest to load elsewhere.
  const std::string mixed = signed_manifest(
      R"([{"path": "mods/a.jar", "url": "https://cdn.orvex.test/a.jar", "size": 3, "sha256": "ab", "platforms": ["linux"]},
          {"path": "config/b.toml", "url": "https://cdn.orvex.test/b.toml", "size": 3, "sha256": "cd"}])");
  // An empty list is treated like a missing one: the file fits every platform.
  const std::string empty_list = signed_manifest(
      R"([{"path": "mods/a.jar", "url": "https://cdn.orvex.test/a.jar", "size": 3, "sha256": "ab", "platforms": []}])");

  struct Case {
    const char* name;
    std::optional<std::string> raw;   // written for "linux" first; none: nothing written
    std::optional<std::string> file;  // then the file's bytes replaced by these
    bool dir_in_place = false;        // a folder where the file belongs
    bool edit_raw = false;            // one byte of the stored raw text changed
    std::string platform;
    std::string error;  // empty: loaded; ends with "…": a prefix
  };
  // The rows follow the order of the checks: reading the file, its JSON, the signature, then the
  // platform. Platform names are compared exactly, so `Linux` differs from `linux`. On another
  // platform at least one file must fit, which is why a manifest with no files is refused there.
  const Case cases[] = {
      {"nothing cached", std::nullopt, std::nullopt, false, false, "linux",
       "Aucun manifest local signé disponible: No such file or directory (os error 2)"},
      {"a folder in its place", std::nullopt, std::nullopt, true, false, "linux",
       "Aucun manifest local signé disponible: Is a directory (os error 21)"},
      {"not JSON", std::nullopt, "not json", false, false, "linux", "Manifest local signé illisible: …"},
      {"no cachedAt", std::nullopt, R"({"platform": "linux", "manifestRaw": "{}"})", false, false, "linux",
       "Manifest local signé illisible: missing field `cachedAt`…"},
      {"unsigned text asking for no signature", std::nullopt, cache_file_holding(unsigned_not_requiring()), false,
       false, "linux", fmt::format("Manifest local signé refusé: {}", kUnsignedRefused)},
      {"unsigned text without the flag", std::nullopt, cache_file_holding(unsigned_without_flag()), false, false,
       "linux", fmt::format("Manifest local signé refusé: {}", kUnsignedRefused)},
      {"raw edited by hand", linux_only, std::nullopt, false, true, "linux",
       "Manifest local signé refusé: Signature du manifest invalide. Synchronisation bloquée pour protéger "
       "l'installation."},
      {"same platform", linux_only, std::nullopt, false, false, "linux", ""},
      {"other platform, no file for it", linux_only, std::nullopt, false, false, "windows",
       "Manifest local signé prévu pour linux, aucun fichier compatible windows."},
      {"other platform, letter case counts", linux_only, std::nullopt, false, false, "Linux",
       "Manifest local signé prévu pour linux, aucun fichier compatible Linux."},
      {"other platform, no files at all", signed_manifest(), std::nullopt, false, false, "windows",
       "Manifest local signé prévu pour linux, aucun fichier compatible windows."},
      {"other platform, a file for all", mixed, std::nullopt, false, false, "windows", ""},
      {"other platform, an empty list", empty_list, std::nullopt, false, false, "windows", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row without a cache, so a file or folder left by the row before cannot answer
    // for it.
    std::filesystem::remove_all(data / "app");
    if (c.raw) {
      ASSERT_TRUE(write_cached_signed_manifest(data_dir, "linux", *c.raw, clock));
    }
    if (c.file) data.write_file("app/last-signed-manifest.json", *c.file);
    if (c.dir_in_place) data.make_dir("app/last-signed-manifest.json");
    if (c.edit_raw) {
      // Edits the stored, escaped form directly. `Ulmar` has no character that needs escaping, so
      // it appears there as it does in the manifest.
      test::write_whole_file(cache_file(), replaced(test::read_whole_file(cache_file()), "Ulmar", "Ulmbr"));
    }
    const std::string before = std::filesystem::is_regular_file(cache_file()) ? test::read_whole_file(cache_file()) : "";

    auto loaded = load_cached_signed_manifest(data_dir, c.platform);
    if (c.error.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      // A row that expects success must set `raw`, since it is dereferenced here.
      EXPECT_EQ(loaded->manifestRaw, *c.raw);
      // Reports the platform the cache was written for, even when `windows` was asked for.
      EXPECT_EQ(loaded->platform, "linux");
      EXPECT_EQ(loaded->cachedAt, "2025-03-01T08:00:00.500+00:00");
      EXPECT_EQ(loaded->manifest.version, "1.4.0");
      EXPECT_TRUE(loaded->manifest.signature.has_value());
    } else {
      ASSERT_FALSE(loaded);
      if (c.error.ends_with("…")) {
        // The ellipsis takes several bytes in UTF-8, so its whole size is cut off and not one
        // character.
        EXPECT_THAT(loaded.error(), StartsWith(c.error.substr(0, c.error.size() - std::string_view("…").size())));
      } else {
        EXPECT_EQ(loaded.error(), c.error);
      }
    }
    // Reading changes nothing.
    if (std::filesystem::is_regular_file(cache_file())) {
      EXPECT_EQ(test::read_whole_file(cache_file()), before);
    }
  }
}

}  // namespace
}  // namespace orvex::modpack_state
