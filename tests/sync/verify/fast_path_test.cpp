// The fast path's rule over plain values: which record entries it keeps, and when an entry
// vouches for a file.
#include "sync/verify/fast_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace orvex::verify {
namespace {

TEST(FastPath, TableKeepsEntriesWithSizeAndTimeUnderTheirRel) {
  struct Case {
    const char* name;
    std::vector<records::LocalFileEntry> entries;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> table;  // rel -> size, mtime
  };
  // Size and time are optional so that an absent value differs from zero: entry "c" with 0 and 0
  // is kept, while "a" without a time and "b" without a size are left out.
  const auto entry = [](std::string path, std::optional<std::uint64_t> size, std::optional<std::uint64_t> mtime) {
    return records::LocalFileEntry{std::move(path), "digest", size, mtime, "1.4.0"};
  };
  const std::vector<Case> cases = {
      {"no entries", {}, {}},
      {"size and time", {entry("mods/a.jar", 3, 100)}, {{"mods/a.jar", {3, 100}}}},
      {"backslashes read as slashes", {entry("mods\\a.jar", 3, 100)}, {{"mods/a.jar", {3, 100}}}},
      {"no time, no size: left out",
       {entry("a", 3, std::nullopt), entry("b", std::nullopt, 100), entry("c", 0, 0)},
       {{"c", {0, 0}}}},
      {"a later duplicate replaces an earlier one",
       {entry("mods\\a.jar", 3, 100), entry("b", 1, 1), entry("mods/a.jar", 4, 200)},
       {{"mods/a.jar", {4, 200}}, {"b", {1, 1}}}},
      {"a later entry without a time replaces nothing",
       {entry("a", 3, 100), entry("a", 4, std::nullopt)},
       {{"a", {3, 100}}}},
  };
  // Duplicates meet under the normalised path: mods\a.jar with 3 and 100, then mods/a.jar with 4
  // and 200, leave one row of 4 and 200. An entry lacking a time is dropped before it can replace
  // anything, so "a" keeps 3 and 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records::LocalInstallManifest record;
    record.entries = c.entries;
    const FastPathTable table = fast_path_table(record);
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> seen;
    // Only size and time are compared here; the digest matters in the next test.
    for (const auto& [rel, recorded] : table) seen[rel] = {recorded.size, recorded.mtime};
    EXPECT_EQ(seen, c.table);
  }
}

TEST(FastPath, TrustsOnlyWhatRecordManifestAndDiskAgreeOn) {
  constexpr std::uint64_t kSecond = 1'700'000'000;
  struct Case {
    const char* name;
    std::optional<RecordedFile> recorded;  // none: no entry for the file
    std::uint64_t manifest_size;
    FileStat on_disk;
    bool trusted;
    // Comes last with a default equal to the record's digest, so only the rows about digests need
    // to spell it out.
    std::string manifest_sha256 = "aa11";
  };
  const RecordedFile record{8, kSecond, "aa11"};
  const FileStat disk{.size = 8, .mtime_seconds = kSecond, .regular = true};
  // Agreement between two of the three is not enough: with 8 in the record and on disk but 9 in
  // the manifest, the file is not trusted. In the row before the epoch the disk has no time and
  // the record has 0, so an absent time must not be read as zero.
  const std::vector<Case> cases = {
      {"record, manifest and disk agree", record, 8, disk, true},
      {"the manifest changed the file; record and disk still agree", record, 9, disk, false},
      {"the manifest changed the file, keeping its length", record, 8, disk, false, "bb22"},
      {"the digests differ in case only", record, 8, disk, false, "AA11"},
      {"the record kept no digest", RecordedFile{8, kSecond, std::nullopt}, 8, disk, false},
      {"record and manifest agree, the disk holds another length", record, 8, {9, kSecond, true}, false},
      {"manifest and disk agree, the record saw another length", RecordedFile{9, kSecond, "aa11"}, 8, disk, false},
      {"touched: another second", record, 8, {8, kSecond + 1, true}, false},
      {"a time before the epoch never matches", RecordedFile{8, 0, "aa11"}, 8, {8, std::nullopt, true}, false},
      {"no entry for the file", std::nullopt, 8, disk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastPathTable table;
    // Another file's entry with the same size, time and digest: the row without an entry passes
    // only if the lookup goes by path.
    table.emplace("mods/other.jar", RecordedFile{8, kSecond, "aa11"});
    if (c.recorded) table.emplace("mods/pack.jar", *c.recorded);
    EXPECT_EQ(trusted_by_record(table, "mods/pack.jar", c.manifest_size, c.manifest_sha256, c.on_disk), c.trusted);
  }
  // With an empty table nothing vouches for the file, even though manifest and disk agree on its
  // size.
  EXPECT_FALSE(trusted_by_record(FastPathTable{}, "mods/pack.jar", 8, "aa11", disk));
}

}  // namespace
}  // namespace orvex::verify
