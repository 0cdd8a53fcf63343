// Extraction of whole bundles into a staging folder: what is served, what is refused with which
// WARN line, and what survives a broken or oversized stream.
#include "sync/bundle/extract_bundle.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sync/bundle/capped_reader.hpp"
#include "support/bundle_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::bundle {
namespace {

namespace fs = std::filesystem;
using test::Member;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// extract_raw checks that each captured warning carries this target.
constexpr std::string_view kTarget = "orvex_ulmar_launcher_lib::transfer";

// Plans a file as the size and digest of the given content. Tests make a mismatch by packing other
// bytes than those planned here.
WantedFile want(std::string_view content) { return {content.size(), test::sha256_hex(content)}; }

// Each test packs an archive, runs the extraction and then looks at three things: the outcome, the
// warnings and the files really left in staging. The staging folder is not created here, and tests
// that loop over cases remove it between rounds.
class ExtractBundle : public ::testing::Test {
 protected:
  // Declared first because the two paths below are built from it, and members are initialised in
  // this order.
  orvex::test::TempDir tmp;
  fs::path staging = tmp / "staging";
  fs::path archive = tmp / ".orvex-bundle.tar.gz.tmp";

  // Packs the members and extracts them. extract_raw leaves the archive as it is, for tests that
  // write damaged bytes themselves or want no file at all.
  BundleOutcome extract(const std::vector<Member>& members, const WantedMap& wanted,
                        std::optional<ProgressSender> progress = std::nullopt) {
    orvex::test::write_whole_file(archive, test::gzip(test::tar(members)));
    return extract_raw(wanted, std::move(progress));
  }
  BundleOutcome extract_raw(const WantedMap& wanted, std::optional<ProgressSender> progress = std::nullopt) {
    // The capture has to start before the extraction to see its lines.
    orvex::test::LogCapture capture("warn");
    BundleOutcome outcome = extract_bundle_blocking(archive, staging, wanted, std::move(progress));
    // Cleared on each run, so warnings holds the lines of the last extraction only.
    warnings.clear();
    for (const auto& line : capture.records()) {
      EXPECT_EQ(line.target, kTarget);
      warnings.push_back(line.message);
    }
    return outcome;
  }
  std::string staged(const fs::path& relative) const { return orvex::test::read_whole_file(staging / relative); }
  // Every file under staging, relative, sorted: shows stray temporary files too.
  std::vector<std::string> staged_files() const {
    std::vector<std::string> out;
    // An extraction that serves nothing may leave no staging folder, and that counts as an empty
    // list.
    if (!fs::exists(staging)) return out;
    for (const auto& e : fs::recursive_directory_iterator(staging)) {
      if (!e.is_directory()) out.push_back(fs::relative(e.path(), staging).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<std::string> warnings;
};

TEST_F(ExtractBundle, ServesOnlyThePlannedRegularEntry) {
  const std::string jar = "PK\x03\x04 mod bytes";
  // "../evil" is planned with the right size and digest, so only its path can be the reason for
  // refusing it. "mods/extra.jar" is the reverse: a harmless path that the plan does not name.
  const auto outcome = extract({{"mods/a.jar", jar}, {"mods/extra.jar", "not planned"}, {"../evil", "x"}},
                               {{"mods/a.jar", want(jar)}, {"../evil", want("x")}});
  EXPECT_EQ(outcome.served_paths, std::set<std::string>{"mods/a.jar"});
  EXPECT_EQ(outcome.served_bytes, jar.size());
  EXPECT_EQ(staged("mods/a.jar"), jar);
  EXPECT_THAT(warnings, ElementsAre("Bundle: entrée hors manifeste rejetée: mods/extra.jar",
                                    "Bundle: chemin hostile rejeté: ../evil"));
  EXPECT_THAT(staged_files(), ElementsAre("mods/a.jar"));
  // "../evil" taken from staging would land here.
  EXPECT_FALSE(fs::exists(tmp / "evil"));
}

// With nothing planned, each entry is refused with its own warning and the outcome equals a
// default one.
TEST_F(ExtractBundle, AnEmptyPlanServesNothing) {
  const auto outcome = extract({{"a", "x"}, {"b/c", "y"}}, {});
  EXPECT_EQ(outcome, BundleOutcome{});
  EXPECT_THAT(warnings,
              ElementsAre("Bundle: entrée hors manifeste rejetée: a", "Bundle: entrée hors manifeste rejetée: b/c"));
  EXPECT_THAT(staged_files(), IsEmpty());
}

TEST_F(ExtractBundle, HostilePathsAreRefusedEvenWhenPlanned) {
  // A pax record carries a path byte for byte, a NUL included.
  const std::vector<std::string> hostile = {"../x", "/x", "a//b", "./a", "a/", "a\\b", std::string("a\0b", 3)};
  for (const std::string& path : hostile) {
    // The name field of a header ends at its first NUL, so "a\0b" would arrive as "a" there; the
    // pax record keeps all three bytes.
    Member member{path, "payload", '0', {}, Member::Naming::pax_path};
    // Each hostile path is planned with its true content, and a good entry follows it to show that
    // the walk goes on after the refusal.
    const auto outcome = extract({member, {"ok.txt", "fine"}}, {{path, want("payload")}, {"ok.txt", want("fine")}});
    EXPECT_EQ(outcome.served_paths, std::set<std::string>{"ok.txt"}) << path;
    EXPECT_THAT(warnings, ElementsAre("Bundle: chemin hostile rejeté: " + path)) << path;
    EXPECT_THAT(staged_files(), ElementsAre("ok.txt")) << path;
    // The places where "../x" and "/x" would have been written.
    EXPECT_FALSE(fs::exists(tmp / "x")) << path;
    EXPECT_FALSE(fs::exists("/x")) << path;
  }
}

TEST_F(ExtractBundle, NonRegularEntriesAreRefusedByTypeAndTheStreamStaysInStep) {
  struct Case {
    Member member;
    const char* type;
  };
  // Several refused entries carry data, and one has three sparse extension blocks before it. Those
  // blocks must be skipped exactly: 512 bytes too few or too many and the header of b.txt would be
  // read from the wrong place.
  const std::vector<Case> cases = {
      {{"a.txt", "", '2'}, "Symlink"},
      {{"a.txt", "", '1'}, "Link"},
      {{"a.txt", "", '3'}, "Char"},
      {{"a.txt", "", '4'}, "Block"},
      {{"a.txt", "", '6'}, "Fifo"},
      {{"a.txt", "content", '7'}, "Continuous"},
      {{"a.txt", "content", 'S'}, "GNUSparse"},
      {{"a.txt", "content", 'S', {}, Member::Naming::plain, 3}, "GNUSparse"},
      {{"a.txt", "global", 'g'}, "XGlobalHeader"},
  };
  for (const auto& c : cases) {
    fs::remove_all(staging);
    // a.txt is planned with the digest of "content", so where the data matches, the type alone
    // causes the refusal.
    const auto outcome = extract({c.member, {"b.txt", "bee"}}, {{"a.txt", want("content")}, {"b.txt", want("bee")}});
    EXPECT_EQ(outcome.served_paths, std::set<std::string>{"b.txt"}) << c.type;
    EXPECT_THAT(warnings, ElementsAre(fmt::format("Bundle: entrée non régulière rejetée (type {}): a.txt", c.type)))
        << c.type;
    EXPECT_THAT(staged_files(), ElementsAre("b.txt")) << c.type;
    // is_symlink looks at the link itself, so it would also find one whose target does not exist.
    EXPECT_FALSE(fs::is_symlink(staging / "a.txt")) << c.type;
  }
}

TEST_F(ExtractBundle, DirectoriesPassSilently) {
  // The folder entry is not in the plan, yet it gives no warning, unlike an unplanned file.
  const auto outcome = extract({{"mods/", "", '5'}, {"mods/a.jar", "jar"}}, {{"mods/a.jar", want("jar")}});
  EXPECT_EQ(outcome.served_paths, std::set<std::string>{"mods/a.jar"});
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(ExtractBundle, OnlyTheExactSizeAndDigestAreServed) {
  const std::string content = "exactly these bytes";
  auto upper = test::sha256_hex(content);
  // The digest is compared as text: the same value in upper case is refused.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  struct Case {
    const char* name;
    std::string data;
    WantedFile wanted;
    std::string warning;  // empty: served
  };
  const std::string mismatch = "Bundle: taille inattendue pour f.bin — fichier jeté (per-file reprendra).";
  const std::string bad_digest = "Bundle: SHA-256 non conforme pour f.bin — fichier jeté (per-file reprendra).";
  // The planned content has 19 bytes, so the near misses are 20 and 18. A wrong size gives the
  // size warning; bytes of the right size get as far as the digest. A plan without a digest
  // refuses the file instead of skipping the check, and an empty file with the right digest is
  // served.
  const std::vector<Case> cases = {
      {"exact", content, want(content), ""},
      {"one byte too long", content + "!", want(content), mismatch},
      {"one byte too short", content.substr(1), want(content), mismatch},
      {"far too long: stops at the first block", std::string(300000, 'z'), want(content), mismatch},
      {"same size, other bytes", std::string(content.size(), 'x'), want(content), bad_digest},
      {"digest in upper case", content, {content.size(), upper}, bad_digest},
      {"no digest in the plan", content, {content.size(), ""}, bad_digest},
      {"empty file", "", want(""), ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(staging);
    const auto outcome = extract({{"f.bin", c.data}}, {{"f.bin", c.wanted}});
    if (c.warning.empty()) {
      EXPECT_THAT(warnings, IsEmpty()) << c.name;
      EXPECT_EQ(outcome.served_paths, std::set<std::string>{"f.bin"}) << c.name;
      EXPECT_EQ(outcome.served_bytes, c.data.size()) << c.name;
      EXPECT_EQ(staged("f.bin"), c.data) << c.name;
    } else {
      EXPECT_THAT(warnings, ElementsAre(c.warning)) << c.name;
      // A refused file adds neither a path nor bytes to the outcome.
      EXPECT_EQ(outcome, BundleOutcome{}) << c.name;
      EXPECT_THAT(staged_files(), IsEmpty()) << c.name << ": the temporary file is gone";
    }
  }
}

TEST_F(ExtractBundle, LongNamesReachTheirPlace) {
  // 151 bytes in all, too long for the 100-byte name field. Split at the last slash it still fits
  // ustar: 137 bytes of prefix, under the limit of 155, and 13 of name.
  const std::string deep = "config/" + std::string(130, 'c') + "/settings.toml";
  for (auto naming : {Member::Naming::ustar_prefix, Member::Naming::gnu_long_name, Member::Naming::pax_path}) {
    fs::remove_all(staging);
    const auto outcome = extract({{deep, "k=v", '0', {}, naming}}, {{deep, want("k=v")}});
    EXPECT_EQ(outcome.served_paths, std::set<std::string>{deep});
    EXPECT_EQ(staged(deep), "k=v");
  }
}

TEST_F(ExtractBundle, PathsThatAreNotUtf8AreUnreadable) {
  // The plan holds the very same bytes, so the refusal comes from the encoding and not from a
  // missing entry. The warning leaves the path out.
  const auto outcome = extract({{"mods/\xff\xfe.jar", "x"}}, {{"mods/\xff\xfe.jar", want("x")}});
  EXPECT_EQ(outcome, BundleOutcome{});
  EXPECT_THAT(warnings, ElementsAre("Bundle: entrée au chemin illisible rejetée."));
}

// The same path twice: the second copy replaces the first, and a bad second copy leaves the first.
TEST_F(ExtractBundle, SamePathTwice) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::string staged;
    std::size_t progress_items;
  };
  // "SAME" has the planned size, so it is refused by its digest alone, after the first copy is
  // already in place. That copy must survive, and only good copies send progress: 2 items, then 1.
  const std::vector<Case> cases = {
      {"both good", "same", "same", "same", 2},
      {"the second is damaged", "same", "SAME", "same", 1},
  };
  for (const auto& c : cases) {
    fs::remove_all(staging);
    // The receiver is read only after the extraction returns, so the channel needs room for all
    // the items at once.
    auto [sender, receiver] = runtime::channel<records::TransferProgress>(256);
    const auto outcome =
        extract({{"dup.txt", c.first}, {"dup.txt", c.second}}, {{"dup.txt", want("same")}}, std::move(sender));
    EXPECT_EQ(outcome.served_paths, std::set<std::string>{"dup.txt"}) << c.name;
    // One file in place: its size counts once, whatever the archive repeats.
    EXPECT_EQ(outcome.served_bytes, 4u) << c.name;
    EXPECT_EQ(staged("dup.txt"), c.staged) << c.name;
    EXPECT_THAT(staged_files(), ElementsAre("dup.txt")) << c.name;
    std::vector<records::TransferProgress> items;
    while (auto item = receiver.try_recv()) items.push_back(*item);
    // The expected list is progress_items copies of the same item.
    EXPECT_EQ(items, std::vector<records::TransferProgress>(c.progress_items, {"dup.txt", 4})) << c.name;
  }
}

TEST_F(ExtractBundle, ProgressOncePerServedFileAndAClosedChannelChangesNothing) {
  const std::vector<Member> members = {{"a", "1"}, {"b/c", "22"}, {"skip", "333"}};
  const WantedMap wanted = {{"a", want("1")}, {"b/c", want("22")}};
  {
    // The sender is moved into the extraction. A copy kept alive here would leave the recv loop
    // below waiting for ever.
    auto [sender, receiver] = runtime::channel<records::TransferProgress>(256);
    const auto outcome = extract(members, wanted, std::move(sender));
    EXPECT_EQ(outcome.served_bytes, 3u);
    std::vector<records::TransferProgress> items;
    while (auto item = receiver.recv()) items.push_back(*item);  // ends: the extraction let its sender go
    // The unplanned "skip" sends no progress, and the items come in archive order.
    EXPECT_EQ(items, (std::vector<records::TransferProgress>{{"a", 1}, {"b/c", 2}}));
  }
  {
    fs::remove_all(staging);
    // The receiver is destroyed before the extraction starts, so the channel is closed for both
    // files; they must be served all the same.
    auto [sender, receiver] = runtime::channel<records::TransferProgress>(1);
    { auto gone = std::move(receiver); }
    const auto outcome = extract(members, wanted, std::move(sender));
    EXPECT_EQ(outcome.served_paths, (std::set<std::string>{"a", "b/c"}));
  }
}

// A planned file sharing its name with another's temporary file is not destroyed by it.
TEST_F(ExtractBundle, AServedFileIsNeverUsedAsATemporaryName) {
  // The usual temporary name of a.jar is the first file's own. With a good second file the danger
  // is that writing and renaming consume the served one; with a bad one, that the clean-up deletes
  // it. "MAIN" has the planned size, so it fails on the digest.
  for (const bool second_good : {true, false}) {
    fs::remove_all(staging);
    const std::string second = second_good ? "main" : "MAIN";
    const auto outcome = extract({{"a.jar.bundletmp", "served first"}, {"a.jar", second}},
                                 {{"a.jar.bundletmp", want("served first")}, {"a.jar", want("main")}});
    EXPECT_EQ(staged("a.jar.bundletmp"), "served first") << second_good;
    EXPECT_EQ(outcome.served_paths.contains("a.jar"), second_good);
    EXPECT_TRUE(outcome.served_paths.contains("a.jar.bundletmp"));
    EXPECT_EQ(staged_files().size(), second_good ? 2u : 1u) << "no temporary file left";
  }
}

TEST_F(ExtractBundle, PlacementFailuresSkipTheEntryOnly) {
  // Lies outside the staging tree, as the target of the link in the first case. It outlives the
  // loop, whose lambda holds it by reference.
  orvex::test::TempDir outside;
  struct Case {
    const char* name;
    std::vector<Member> members;
    WantedMap wanted;
    std::function<void()> prepare;
    // Only the start is compared, because the text of the system error follows it.
    std::string warning_start;
    std::set<std::string> served;
  };
  // Each case blocks a different step: the path check finds a link, the parent folder cannot be
  // made because "f" is a file, and the rename meets the folder "d", which holds "d/x". The entry
  // "ok" comes last to show that the walk continues.
  const std::vector<Case> cases = {
      {"a link in staging leading out",
       {{"out/x.txt", "x"}, {"ok", "k"}},
       {{"out/x.txt", want("x")}, {"ok", want("k")}},
       [&] {
         fs::create_directories(staging);
         fs::create_directory_symlink(outside.path(), staging / "out");
       },
       "Bundle: chemin rejeté (out/x.txt): ",
       {"ok"}},
      {"the parent is a served file",
       {{"f", "file"}, {"f/x", "x"}, {"ok", "k"}},
       {{"f", want("file")}, {"f/x", want("x")}, {"ok", want("k")}},
       [] {},
       "Bundle: dossier parent impossible pour f/x: ",
       {"f", "ok"}},
      {"the destination is a served folder",
       {{"d/x", "x"}, {"d", "dee"}, {"ok", "k"}},
       {{"d/x", want("x")}, {"d", want("dee")}, {"ok", want("k")}},
       [] {},
       "Bundle: rename impossible pour d — per-file reprendra: ",
       {"d/x", "ok"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(staging);
    // Runs after staging is removed, or the link it makes would be removed too.
    c.prepare();
    const auto outcome = extract(c.members, c.wanted);
    EXPECT_EQ(outcome.served_paths, c.served) << c.name;
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_TRUE(warnings[0].starts_with(c.warning_start)) << c.name << ": " << warnings[0];
    // Nothing may have been written through the link.
    EXPECT_TRUE(fs::is_empty(outside.path())) << c.name;
    for (const auto& f : staged_files()) EXPECT_FALSE(f.ends_with(".bundletmp")) << c.name << ": " << f;
  }
}

TEST_F(ExtractBundle, AnArchiveThatCannotBeOpenedServesNothing) {
  // No test archive is written first, so opening it fails with "no such file", error 2.
  const auto outcome = extract_raw({{"a", want("a")}});
  EXPECT_EQ(outcome, BundleOutcome{});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Bundle: réouverture de l'archive impossible: No such file or directory (os error 2)");
}

// A broken or oversized stream ends the walk; what was served before stays.
TEST_F(ExtractBundle, InterruptedStreamsKeepWhatWasServed) {
  const std::string interrupted = "Bundle: flux tar interrompu — fichiers déjà vérifiés conservés: ";
  const std::string spent(kBudgetSpentText);
  // Two entries of 5 and 4 bytes give a budget of 9 + 2048 + 16 MiB, which 17 MiB of filler
  // exceeds before "z" is reached.
  const WantedMap small = {{"a", want("first")}, {"z", want("last")}};
  // Unplanned filler whose decompressed size goes past the 16 MiB slack (zeros: a few KiB packed).
  const std::vector<Member> past_slack = {{"a", "first"}, {"filler", std::string(17 << 20, '\0')}, {"z", "last"}};
  // A planned entry the budget runs out in: budget = 10 + 1 MiB + 2 KiB + 16 MiB, and 10 bytes of
  // it are left when its data starts.
  const WantedMap big = {{"a", want("0123456789")}, {"big", want(std::string(1 << 20, 'b'))}};
  // The count behind those 10 bytes: 1024 for "a" with its header, 512 + 17825792 for the filler
  // and 512 for the header of "big" make 17827840, out of a budget of 17827850.
  const std::vector<Member> into_planned = {
      {"a", "0123456789"}, {"filler", std::string(17 << 20, '\0')}, {"big", std::string(1 << 20, 'b')}};
  // A bomb: one entry planned at 4 bytes that unpacks to 32 MiB.
  const std::vector<Member> bomb = {{"a", "first"}, {"pack.bin", std::string(32 << 20, '\0')}};

  struct Case {
    const char* name;
    std::string archive;
    WantedMap wanted;
    std::vector<std::string> warnings;
    std::set<std::string> served;
  };
  // Layout in 512-byte blocks: header of "a", its data, then the header of "z" at offset 1024.
  const std::string tarball = test::tar({{"a", "first"}, {"z", "last"}});
  // Bytes that do not compress, so that half of the packed stream ends inside them.
  std::mt19937 random(7);
  std::string noise(40000, '\0');
  for (char& ch : noise) ch = static_cast<char>(random());
  // "a" comes first and packs into a few bytes, so it is complete in the half that is kept, while
  // "noise" is cut.
  const std::string packed = test::gzip(test::tar({{"a", "first"}, {"noise", noise}}));
  std::string broken_header = tarball;
  // Byte 10 of the second header lies in its name field and is zero. Setting one bit raises the
  // byte sum by 32, so the stored checksum no longer matches.
  broken_header[1024 + 10] ^= 0x20;
  // A break inside a planned entry gives two warnings, one for that file and one for the end of
  // the walk; elsewhere only the second appears. The bomb is refused for its size first, and the
  // budget then runs out while the rest of its data is passed over.
  const std::vector<Case> cases = {
      {"unplanned entries past the slack",
       test::gzip(test::tar(past_slack)),
       small,
       {"Bundle: entrée hors manifeste rejetée: filler", interrupted + spent},
       {"a"}},
      {"the budget runs out inside a planned entry",
       test::gzip(test::tar(into_planned)),
       big,
       {"Bundle: entrée hors manifeste rejetée: filler",
        "Bundle: lecture/écriture échouée pour big — fichier jeté: read entry: " + spent, interrupted + spent},
       {"a"}},
      {"gzip bomb",
       test::gzip(test::tar(bomb)),
       {{"a", want("first")}, {"pack.bin", want("tiny")}},
       {"Bundle: taille inattendue pour pack.bin — fichier jeté (per-file reprendra).", interrupted + spent},
       {"a"}},
      {"gzip stream cut short",
       packed.substr(0, packed.size() / 2),
       {{"a", want("first")}, {"noise", want(noise)}},
       {"Bundle: lecture/écriture échouée pour noise — fichier jeté: read entry: gzip: unexpected end of stream",
        interrupted + "gzip: unexpected end of stream"},
       {"a"}},
      {"broken second header",
       test::gzip(broken_header),
       small,
       {interrupted + "archive header checksum mismatch"},
       {"a"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(staging);
    orvex::test::write_whole_file(archive, c.archive);
    const auto outcome = extract_raw(c.wanted);
    EXPECT_EQ(outcome.served_paths, c.served) << c.name;
    EXPECT_EQ(warnings, c.warnings) << c.name;
    // The size in the plan tells the two contents of "a" apart: "first" has 5 bytes, the digits
    // have 10.
    EXPECT_EQ(staged("a"), c.wanted.at("a").size == 5 ? "first" : "0123456789") << c.name;
    // Neither a half-written file nor a temporary one may stay behind after the break.
    for (const auto& f : staged_files()) EXPECT_TRUE(c.served.contains(f)) << c.name << ": stray " << f;
  }
}

}  // namespace
}  // namespace orvex::bundle
