// Verification of an install tree against its manifest: missing, corrupted and stale files, the
// fast path from the install record, and the failures that end a verification.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <utility>

#include <fmt/format.h>

#include "sync/verify/install_record_view.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "support/install_fixture.hpp"
#include "support/log_capture.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::verify {
namespace {

using test::InstallFixture;
using Strings = std::vector<std::string>;

constexpr std::int64_t kInstalledAt = 1'700'000'000;  // seconds; every fixture file gets this time

constexpr std::int64_t kSecond = 1'000'000'000;  // in nanoseconds

// Also before the epoch (the shared helper takes non-negative times only).
void set_mtime_ns(const std::filesystem::path& file, std::int64_t ns) {
  std::int64_t seconds = ns / kSecond;
  std::int64_t rest = ns % kSecond;
  // Division rounds toward zero, while tv_nsec must lie between 0 and 999,999,999. For
  // -500,000,000 ns it gives 0 s and -500,000,000 ns, which becomes -1 s and 500,000,000 ns.
  if (rest < 0) {
    rest += kSecond;
    seconds -= 1;
  }
  // The first slot is the access time, left alone by UTIME_OMIT; the second is the modification
  // time.
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = static_cast<time_t>(seconds), .tv_nsec = static_cast<long>(rest)}};
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
  // on.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Keeps each (done, total) pair in the order it was reported. The callback holds a pointer to this
// object, so the object must outlive the verification and must not be moved meanwhile.
struct Calls {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  VerifyProgress callback() {
    return [this](std::uint64_t done, std::uint64_t total) { seen.emplace_back(done, total); };
  }
};

TEST(VerifyInstallation, ReportsMissingCorruptedAndStaleFiles) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    Strings missing, corrupted, stale;
  };
  const std::vector<Case> cases = {
      {"root absent: every platform file missing",
       [](InstallFixture& fx) {
         fx.add_listed("mods/a.jar", "a");
         fx.add_listed("config\\b.toml", "b");
         // The cases run as windows-x64, so this file is absent from the expected missing list
         // although it is not on disk.
         fx.add_listed("natives/mac.dylib", "m", Strings{"macos-arm64"});
       },
       {"mods/a.jar", "config/b.toml"}, {}, {}},
      {"intact tree",
       [](InstallFixture& fx) {
         fx.add("mods/a.jar", "a");
         fx.add("config/b.toml", "b", Strings{});
       },
       {}, {}, {}},
      {"wrong content, absent file, backslash path reported with slashes",
       [](InstallFixture& fx) {
         fx.add("mods/good.jar", "good");
         // The file holds "tampered" while the manifest gets the digest of "original", so only its
         // content gives it away.
         fx.add("mods/bad.jar", "tampered").sha256 = fx.sha256_of("original");
         fx.add_listed("mods\\gone.jar", "gone");
       },
       {"mods/gone.jar"}, {"mods/bad.jar"}, {}},
      {"upper-case or padded manifest digest never matches",
       [](InstallFixture& fx) {
         auto& upper = fx.add("mods/upper.jar", "u");
         // The digest is compared as exact text: the content is right, yet upper-case letters or a
         // trailing space make it a mismatch. The cast is there because toupper must not be given
         // a negative char.
         for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         fx.add("mods/padded.jar", "p").sha256 += " ";
       },
       {}, {"mods/upper.jar", "mods/padded.jar"}, {}},
      {"blank digest: corrupted without being read (a folder there), missing when absent",
       [](InstallFixture& fx) {
         // Listed before the folder but expected after it in the corrupted list: blank digests are
         // reported first, hashed mismatches next.
         fx.add("mods/hashed.jar", "x").sha256 = fx.sha256_of("y");
         std::filesystem::create_directories(fx / "mods/folder.jar");
         // A space, a no-break space and a tab together still count as blank. With a real digest a
         // folder here would end the verification with an error, so landing in the corrupted list
         // shows that it was not opened.
         fx.list("mods/folder.jar", " \u00a0\t", 1);
         fx.list("mods/absent.jar", "", 1);
       },
       {"mods/absent.jar"}, {"mods/folder.jar", "mods/hashed.jar"}, {}},
      {"platform lists: other platforms and other cases are not checked",
       [](InstallFixture& fx) {
         fx.add_listed("natives/win.dll", "w", Strings{"windows-x64"});
         // Platform names are matched exactly, case and spaces included, so neither of these is
         // windows-x64 and the file is skipped. An empty list, as for all.txt, applies to every
         // platform.
         fx.add_listed("natives/WIN.dll", "w", Strings{"Windows-x64", " windows-x64"});
         fx.add_listed("natives/mac.dylib", "m", Strings{"macos-arm64"});
         fx.add_listed("all.txt", "a", Strings{});
       },
       {"natives/win.dll", "all.txt"}, {}, {}},
      {"stale: listed before, dropped now, still on disk; texts as stored",
       [](InstallFixture& fx) {
         fx.add("mods/keep.jar", "k");
         fx.write("mods/old.jar", "o");
         fx.write("mods/x.jar", "x");
         fx.write("config/dir/inner", "i");
         // keep.jar is still in the manifest and removed-already.jar is not on disk, so neither is
         // stale. The others come out in the record's order, the backslash text as it was stored,
         // and a folder counts as still there.
         fx.write_record({"mods/keep.jar", "mods/old.jar", "mods/removed-already.jar", "mods\\x.jar", "config/dir"});
       },
       {}, {}, {"mods/old.jar", "mods\\x.jar", "config/dir"}},
      {"stale: a text holding a NUL names no file, though its cut name is on disk",
       [](InstallFixture& fx) {
         fx.add("mods/keep.jar", "k");
         fx.write("mods/old.jar", "o");
         // The length is given because a plain literal would end at the NUL: 12 characters, the
         // NUL and 4 more make 17. A lookup that stopped at the NUL would find mods/old.jar and
         // call this text stale.
         fx.write_record({"mods/keep.jar", std::string("mods/old.jar\0.bak", 17)});
       },
       {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    c.build(fx);
    // Both modes must agree in every case: the fast path may save hashing, but it must not change
    // the lists.
    for (bool fast_path : {true, false}) {
      auto result = verify_installation(fx.manifest(), fx.root(), "windows-x64", fast_path);
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->missing, c.missing);
      EXPECT_EQ(result->corrupted, c.corrupted);
      EXPECT_EQ(result->stale, c.stale);
      // Stale files do not count against validity; only missing and corrupted ones do.
      EXPECT_EQ(result->valid, c.missing.empty() && c.corrupted.empty());
    }
  }
}

// The system would read the root cut at the NUL, the real install: a root holding one is absent.
TEST(VerifyInstallation, ARootHoldingANulIsAbsent) {
  InstallFixture fx;
  fx.add("mods/a.jar", "a");
  // Length 3 keeps the NUL, the slash and the x. Cut at the NUL, this would be the fixture's root,
  // where mods/a.jar is intact, so the expected missing entry shows that no cut took place.
  const std::filesystem::path root = fx.root().native() + std::string("\0/x", 3);
  for (bool fast_path : {true, false}) {
    auto result = verify_installation(fx.manifest(), root, "linux-x64", fast_path);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->missing, Strings{"mods/a.jar"});
    EXPECT_FALSE(result->valid);
  }
}

TEST(VerifyInstallation, ProgressCallbackFramesTheHashing) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> first_and_last;  // empty: never called
  };
  const std::vector<Case> cases = {
      {"root absent", [](InstallFixture& fx) { fx.add_listed("a", "aaa"); }, {}},
      {"root absent, no platform file (valid)", [](InstallFixture&) {}, {}},
      {"nothing to hash", [](InstallFixture& fx) { fx.make_root(); fx.add_listed("a", "aaa"); }, {{0, 0}, {0, 0}}},
      {"two files of 3 and 5 bytes",
       [](InstallFixture& fx) {
         // The total is the sum of the bytes to hash, 3 + 5 = 8, known before the first call: (0,
         // 8) opens and (8, 8) closes.
         fx.add("a", "aaa");
         fx.add("b", "bbbbb");
       },
       {{0, 8}, {8, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    c.build(fx);
    Calls calls;
    auto result = verify_installation(fx.manifest(), fx.root(), "linux-x64", true, calls.callback());
    ASSERT_TRUE(result.has_value()) << result.error();
    // With no root there is nothing to hash and no call is made; the result is valid only when the
    // manifest lists nothing. The continue also keeps front() and back() away from an empty
    // vector.
    if (c.first_and_last.empty()) {
      EXPECT_TRUE(calls.seen.empty());
      EXPECT_EQ(result->valid, fx.manifest().files.empty());
      continue;
    }
    ASSERT_GE(calls.seen.size(), 2u);
    EXPECT_EQ(calls.seen.front(), c.first_and_last[0]);
    EXPECT_EQ(calls.seen.back(), c.first_and_last[1]);
    // Calls in between are held only to done <= total; how many there are is left open.
    for (auto [done, total] : calls.seen) EXPECT_LE(done, total);
  }
}

// One file whose content differs from the manifest's digest: hashing reports it corrupted, so an
// empty `corrupted` list shows that the record was trusted instead.
TEST(VerifyInstallation, FastPathTrustsRecordedSizeAndSecond) {
  struct Case {
    const char* name;
    bool fast_path;
    std::function<void(records::LocalFileEntry&)> edit_entry;
    std::int64_t mtime_ns_on_disk;
    bool trusted;
    std::uint64_t manifest_size = 8;  // the file on disk and its record entry hold 8 bytes
  };
  const auto same = [](records::LocalFileEntry&) {};
  // Times are compared by whole second, so 999,999,999 ns more is still the same second. Half a
  // second before the epoch belongs to second -1: rounding toward zero would make it 0, match the
  // recorded 0 and wrongly trust the file.
  const std::vector<Case> cases = {
      {"same size and second", true, same, kInstalledAt * kSecond, true},
      {"same second, other nanoseconds", true, same, kInstalledAt * kSecond + 999'999'999, true},
      {"fast path off (repair)", false, same, kInstalledAt * kSecond, false},
      {"touched: another second", true, same, (kInstalledAt + 1) * kSecond, false},
      {"record path with backslashes", true, [](records::LocalFileEntry& e) { e.path = "mods\\pack.jar"; },
       kInstalledAt * kSecond, true},
      {"entry without mtime", true, [](records::LocalFileEntry& e) { e.mtime.reset(); }, kInstalledAt * kSecond,
       false},
      {"entry without size", true, [](records::LocalFileEntry& e) { e.size.reset(); }, kInstalledAt * kSecond,
       false},
      {"recorded size differs from the manifest", true, [](records::LocalFileEntry& e) { *e.size += 1; },
       kInstalledAt * kSecond, false},
      {"the manifest changed the file; record and disk still agree", true, same, kInstalledAt * kSecond, false, 9},
      {"entry for another path", true, [](records::LocalFileEntry& e) { e.path = "mods/other.jar"; },
       kInstalledAt * kSecond, false},
      {"half a second before the epoch", true, [](records::LocalFileEntry& e) { e.mtime = 0; }, -kSecond / 2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    // "swapped!" and "original" are both 8 bytes long, so the size on disk cannot reveal the swap
    // and only hashing can.
    const auto file = fx.write("mods/pack.jar", "swapped!");
    fx.list("mods/pack.jar", fx.sha256_of("original"), c.manifest_size);
    set_mtime_ns(file, c.mtime_ns_on_disk);
    // Before the edit the entry agrees with the manifest's digest and with the size and second on
    // disk. Each case then changes one thing, so a lost trust can be put down to that change
    // alone.
    records::LocalFileEntry entry{"mods/pack.jar", fx.manifest().files[0].sha256, 8,
                                  static_cast<std::uint64_t>(kInstalledAt), "1.4.0"};
    c.edit_entry(entry);
    // The listed path stays mods/pack.jar even when the entry's own path was edited, which is why
    // nothing is stale in any case.
    fx.write_record({"mods/pack.jar"}, {entry});

    auto result = verify_installation(fx.manifest(), fx.root(), "windows-x64", c.fast_path);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->corrupted, c.trusted ? Strings{} : Strings{"mods/pack.jar"});
    EXPECT_TRUE(result->stale.empty());
  }
}

TEST(VerifyInstallation, FailuresEndTheWholeVerification) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    std::function<std::string(const InstallFixture&)> expected;
  };
  const std::vector<Case> cases = {
      {"path climbing out of the root, after a good file",
       [](InstallFixture& fx) {
         // An intact file comes first to show that one refused path fails the whole call instead
         // of returning a partial result.
         fx.add("a", "a");
         fx.add_listed("mods/../../escape.txt", "e");
       },
       [](const InstallFixture& fx) {
         return fmt::format("Tentative de path traversal bloquee: {}", (fx.root() / "mods/../../escape.txt").string());
       }},
      {"absolute path",
       [](InstallFixture& fx) {
         // add_listed puts nothing on disk, so the root has to be made here; an absent root is
         // handled separately.
         fx.make_root();
         fx.add_listed("\\etc\\passwd", "e");
       },
       [](const InstallFixture& fx) {
         // Joining an absolute path replaces the left side, so the expected text names /etc/passwd
         // alone, without the root. The backslashes of the manifest's path have become slashes by
         // then.
         return fmt::format("Tentative de path traversal bloquee: {}", (fx.root() / "/etc/passwd").string());
       }},
      {"a folder where a file is listed",
       [](InstallFixture& fx) {
         fx.add("a", "a");
         std::filesystem::create_directories(fx / "mods/folder.jar");
         // The digest is not blank, so the folder has to be opened for hashing, and that read
         // fails. With a blank digest the same folder would only be listed as corrupted.
         fx.list("mods/folder.jar", fx.sha256_of("x"), 1);
       },
       [](const InstallFixture&) { return std::string("Is a directory (os error 21)"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    c.build(fx);
    for (bool fast_path : {true, false}) {
      auto result = verify_installation(fx.manifest(), fx.root(), "windows-x64", fast_path);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.expected(fx));
    }
  }
}

// However the record fails to read, the verification takes it for none, and a link in its place is
// never followed, though it names a good record: every file is hashed (the swapped file, which that
// record would vouch for, is found), nothing is stale, a WARN says so, and nothing on disk changes.
TEST(VerifyInstallation, AnUnreadableRecordIsReadAsNone) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&, const std::string& good_record)> damage;
    // Chooses the reason expected in the warning: a link is refused with its own system error, not
    // with what reading the record would give.
    bool link = false;
  };
  const std::vector<Case> cases = {
      {"truncated", [](InstallFixture& fx, const std::string& good) { fx.write_record_text(good.substr(0, 60)); }},
      {"empty", [](InstallFixture& fx, const std::string&) { fx.write_record_text(""); }},
      {"random bytes", [](InstallFixture& fx, const std::string&) { fx.write_record_text("\x93\x07\xff{\x01"); }},
      {"without files",
       [](InstallFixture& fx, const std::string&) {
         fx.write_record_text(R"({"manifestId":"m","version":"1","updatedAt":"x"})");
       }},
      {"a folder",
       [](InstallFixture& fx, const std::string&) {
         std::filesystem::remove(fx / ".orvex-manifest.json");
         std::filesystem::create_directories(fx / ".orvex-manifest.json/inside");
       }},
      {"a link to a good record",
       [](InstallFixture& fx, const std::string& good) {
         std::filesystem::remove(fx / ".orvex-manifest.json");
         // The target is the undamaged record. If the link were followed, the fast path would
         // trust the swapped b.jar and old.jar would be stale, so both lists would differ from
         // what is expected.
         std::filesystem::create_symlink(fx.temp().write_file("elsewhere.json", good), fx / ".orvex-manifest.json");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool fast_path : {true, false}) {
      SCOPED_TRACE(fast_path ? "fast path" : "every file");
      InstallFixture fx;
      fx.add("mods/a.jar", "a");
      // The manifest keeps the digest and size of "original". The file is overwritten further down
      // with "swapped!", also 8 bytes.
      fx.add("mods/b.jar", "original");
      fx.write("mods/old.jar", "old");
      // The record of an install of a, b and old.jar, vouching for b as it was then.
      Strings listed;
      std::vector<records::LocalFileEntry> entries;
      for (const records::ManifestFile& file : fx.manifest().files) {
        listed.push_back(file.path);
        entries.push_back({file.path, file.sha256, file.size, static_cast<std::uint64_t>(kInstalledAt), "1.4.0"});
      }
      // Listed in the record but not in the manifest, and present on disk: a readable record would
      // make it stale, so an empty stale list shows that the record was ignored.
      listed.push_back("mods/old.jar");
      const std::filesystem::path record_file = fx.write_record(listed, entries);
      const std::string good = test::read_whole_file(record_file);
      fx.write("mods/b.jar", "swapped!");
      // Must follow the swap, since writing changes the time. With size and second back to the
      // recorded ones, the good record would vouch for b.jar.
      for (const char* rel : {"mods/a.jar", "mods/b.jar", "mods/old.jar"}) set_mtime_ns(fx / rel, kInstalledAt * kSecond);
      c.damage(fx, good);
      // Taken after the damage and from the record reader itself, so the warning must carry the
      // reader's own reason word for word.
      const std::string reason = c.link ? std::string("Too many levels of symbolic links (os error 40)")
                                        : read_install_record_view(record_file).error();
      // Taken once all the preparation is done and over the whole temporary folder, so it also
      // covers the link's target, which lies outside the root.
      const auto before = test::metadata_snapshot(fx.temp().path());

      test::LogCapture capture;
      auto result = verify_installation(fx.manifest(), fx.root(), "windows-x64", fast_path);
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->missing, Strings{});
      EXPECT_EQ(result->corrupted, Strings{"mods/b.jar"});
      EXPECT_EQ(result->stale, Strings{});
      // The full list is compared: exactly one warning, with the fast path off as well, since the
      // record is also what the stale list is built from.
      EXPECT_EQ(capture.messages_at(log::Level::Warn),
                Strings{fmt::format("Enregistrement d'installation illisible ({}: {}), lu comme absent: chaque fichier "
                                    "est vérifié par son empreinte.",
                                    record_file.string(), reason)});
      EXPECT_EQ(test::metadata_snapshot(fx.temp().path()), before);
    }
  }
}

// Large installs look at their files on several threads: the lists and the failure reported must
// still follow the manifest's order.
TEST(VerifyInstallation, LargeInstallsKeepTheManifestOrder) {
  struct Case {
    std::vector<std::size_t> refused_at;  // indices whose path climbs out of the root
    std::size_t processors;
  };
  // The refused indices 1500 and 700 are given out of order, and in the last case 50 and 1900 lie
  // far apart, so threads may well meet the later one first.
  const Case cases[] = {{{}, 8}, {{}, 3}, {{1500, 700}, 8}, {{50, 1900}, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refused_at.size() << " refused, " << c.processors << " processors");
    InstallFixture fx;
    fx.make_root();
    const std::string digest_before = fx.sha256_of("before");
    Strings missing, blank, mismatched;
    for (std::size_t i = 0; i < 2000; ++i) {
      const std::string rel = fmt::format("mods/d{}/f{:04}", i % 7, i);
      if (std::find(c.refused_at.begin(), c.refused_at.end(), i) != c.refused_at.end()) {
        fx.add_listed("../" + rel, "x");
      } else if (i % 3 == 0) {
        // The first matching branch decides: 15 is missing rather than mismatched, 55 is
        // mismatched rather than blank, and 11 is blank. The expected lists are filled in the same
        // pass, hence in manifest order.
        fx.add_listed(rel, "absent");
        missing.push_back(rel);
      } else if (i % 5 == 0) {
        fx.write(rel, "changed");
        fx.list(rel, digest_before, 7);
        mismatched.push_back(rel);
      } else if (i % 11 == 0) {
        fx.write(rel, "blank");
        fx.list(rel, "", 5);
        blank.push_back(rel);
      } else {
        fx.add(rel, rel);
      }
    }
    // The processor count is handed in, so the cases do not depend on the machine that runs them.
    VerifyEnvironment environment{.processors = std::optional<std::size_t>(c.processors)};
    auto result = verify_installation(fx.manifest(), fx.root(), "x", false, {}, environment);
    if (!c.refused_at.empty()) {
      // The lowest index must win, whichever thread fails first: for 1500 and 700 the error has to
      // name ../mods/d0/f0700.
      const std::size_t first = *std::min_element(c.refused_at.begin(), c.refused_at.end());
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), fmt::format("Tentative de path traversal bloquee: {}",
                                            (fx.root() / fmt::format("../mods/d{}/f{:04}", first % 7, first)).string()));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->missing, missing);
    Strings corrupted = blank;  // blank digests first, then the hashed mismatches
    corrupted.insert(corrupted.end(), mismatched.begin(), mismatched.end());
    EXPECT_EQ(result->corrupted, corrupted);
  }
}

TEST(VerifyInstallation, CheckedAtIsTheClockInOffsetForm) {
  struct Case {
    std::chrono::nanoseconds since_epoch;
    const char* text;
  };
  // The fraction is left out when zero and otherwise written in groups of three digits: half a
  // second gives .500, while 123,456,700 ns needs all nine digits.
  const Case cases[] = {
      {std::chrono::seconds(1740816000), "2025-03-01T08:00:00+00:00"},
      {std::chrono::seconds(1740816000) + std::chrono::milliseconds(500), "2025-03-01T08:00:00.500+00:00"},
      {std::chrono::seconds(1740816000) + std::chrono::nanoseconds(123456700), "2025-03-01T08:00:00.123456700+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The time must be filled in on both roads, the early answer for an absent root and the full
    // check.
    for (bool root_exists : {false, true}) {
      InstallFixture fx;
      if (root_exists) fx.add("a", "a");
      // The system clock may tick more coarsely than a nanosecond, hence the cast. The finest case
      // is a multiple of 100 ns, so a clock with 100 ns steps still holds it exactly.
      platform::FakeClock clock(std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(c.since_epoch)));
      auto result = verify_installation(fx.manifest(), fx.root(), "x", true, {}, {.clock = &clock});
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->checkedAt, c.text);
    }
  }
}

TEST(VerifyInstallation, OnlyReadsTheTree) {
  InstallFixture fx;
  fx.add("mods/a.jar", "a");
  // The wrong digest here and the dropped old.jar below give the verification both a corrupted and
  // a stale file to report, and neither may be repaired or deleted by it.
  fx.add("mods/b.jar", "b").sha256 = fx.sha256_of("c");
  fx.write("mods/old.jar", "old");
  fx.write_record({"mods/a.jar", "mods/old.jar"});
  auto listing = [&] {
    std::vector<std::pair<std::string, std::uintmax_t>> seen;
    for (const auto& e : std::filesystem::recursive_directory_iterator(fx.root())) {
      seen.emplace_back(e.path().string(), e.is_regular_file() ? e.file_size() : 0);
    }
    // Directory iteration has no fixed order, so two listings can be compared only once sorted.
    // Entries that are not regular files carry size 0, as file_size is not meant for folders.
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const auto before = listing();
  ASSERT_TRUE(verify_installation(fx.manifest(), fx.root(), "x", true).has_value());
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace orvex::verify
