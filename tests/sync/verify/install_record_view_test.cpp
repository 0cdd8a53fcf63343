// What a verification reads of the install record: the same files, entries and error texts as the
// whole reader, for short records and for long ones read in pieces on several threads, whatever the
// layout puts where a piece is guessed to start.
#include "sync/verify/install_record_view.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "sync/verify/local_install_manifest.hpp"
#include "sync/verify/local_install_record.hpp"
#include "support/temp_dir.hpp"

namespace orvex::verify {
namespace {

// The record a sync writes for `count` files, pretty, through the real writer.
records::LocalInstallManifest written_record(std::size_t count,
                                             const std::function<void(std::size_t, records::LocalFileEntry&)>& edit = {}) {
  records::LocalInstallManifest record{"ulmar-main", "1.4.0", {}, {}, "2025-03-01T08:00:00+00:00"};
  for (std::size_t i = 0; i < count; ++i) {
    // Every value follows from the index, which lets the cases below aim at one entry by its text:
    // entry 5990 is the one with size 6990 and time 1700005990.
    records::LocalFileEntry entry{fmt::format("mods/d{:03}/file-{:05}.jar", i % 97, i), std::string(64, 'a' + i % 6),
                                  1000 + i, 1'700'000'000 + i, "1.4.0"};
    // The edit runs before the path is copied into the file list, so a changed path appears in
    // both lists. The copy in turn has to come before the entry is moved away.
    if (edit) edit(i, entry);
    record.files.push_back(entry.path);
    record.entries.push_back(std::move(entry));
  }
  return record;
}

// Reads the same text with both readers and takes the whole reader as the reference, which is why
// the cases carry no expected result. An ASSERT here leaves only this function, so the caller's
// loop goes on to the next case.
void expect_same_reading(const std::string& text) {
  test::TempDir dir;
  const std::filesystem::path file = dir.write_file(".orvex-manifest.json", text);
  const auto whole = read_local_install_manifest(file);
  const auto view = read_install_record_view(file);
  // When the reference refuses the text, the view must refuse it with the identical message. There
  // is then nothing further to compare.
  if (!whole) {
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error(), whole.error());
    return;
  }
  ASSERT_TRUE(view.has_value()) << view.error();
  // The lengths are asserted first, because the loop indexes the view by the reference's
  // positions.
  ASSERT_EQ(view->files().size(), whole->files.size());
  for (std::size_t i = 0; i < whole->files.size(); ++i) ASSERT_EQ(view->files()[i].text, whole->files[i]) << i;
  ASSERT_EQ(view->entries().size(), whole->entries.size());
  // Path, digest, size and time are compared. The entry's version is not, nor are the record's id,
  // version and update time.
  for (std::size_t i = 0; i < whole->entries.size(); ++i) {
    const RecordedEntry& seen = view->entries()[i];
    const records::LocalFileEntry& expected = whole->entries[i];
    ASSERT_EQ(seen.path.text, expected.path) << i;
    // Presence is compared before the text, so a missing digest cannot pass for an empty one and
    // neither optional is read while empty.
    ASSERT_EQ(seen.sha256.has_value(), expected.sha256.has_value()) << i;
    if (seen.sha256) {
      ASSERT_EQ(seen.sha256->text, *expected.sha256) << i;
    }
    ASSERT_EQ(seen.size, expected.size) << i;
    ASSERT_EQ(seen.mtime, expected.mtime) << i;
  }
}

// Changes the first match only and returns the text unchanged when there is none, so a search text
// has to follow the exact spelling and indentation the writer produces.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(InstallRecordView, ReadsWhatTheWholeReaderReads) {
  const std::string large = records::serialize_local_install_manifest(written_record(6000));
  // An ASSERT, because the cases edited from this text would otherwise still pass while no longer
  // reaching the reading in pieces.
  ASSERT_GT(large.size(), 1024u * 1024u);  // long enough to be read in pieces
  struct Case {
    const char* name;
    std::string text;
  };
  // The "late" cases make their change close to the end of a list, far from where reading begins.
  // With 6000 entries, a size of 6990 belongs to entry 5990, ten before the end.
  const std::vector<Case> cases = {
      {"a short record", records::serialize_local_install_manifest(written_record(3))},
      {"a long record", large},
      {"a long record without line feeds", records::to_compact(written_record(6000))},
      {"no entries", R"({"manifestId":"m","version":"1","files":["a"],"updatedAt":"x"})"},
      {"entries null", R"({"manifestId":"m","version":"1","files":[],"entries":null,"updatedAt":"x"})"},
      {"no files", R"({"manifestId":"m","version":"1","updatedAt":"x"})"},
      {"a size of -1", R"({"manifestId":"m","version":"1","files":[],"entries":[{"path":"a","size":-1}],"updatedAt":"x"})"},
      {"not UTF-8", "{\"manifestId\":\"\xff\"}"},
      {"an escape: read whole", replace_once(large, "file-00007.jar", "file-\\u0030007.jar")},
      {"a duplicate key", replace_once(large, "\"version\": \"1.4.0\",\n  \"files\"", "\"version\": \"1\", \"version\": \"2\",\n  \"files\"")},
      {"a late entry with a text for a size", replace_once(large, "\"size\": 6990", "\"size\": \"6990\"")},
      {"a late entry cut short", replace_once(large, "\"mtime\": 1700005990,", "")},
      {"a late trailing comma", replace_once(large, "\"version\": \"1.4.0\"\n    }\n  ]", "\"version\": \"1.4.0\"\n    },\n  ]")},
      {"a late file name that is a number", replace_once(large, "\"mods/d077/file-05990.jar\",\n", "5990,\n")},
      {"unknown keys holding lists of objects, line by line",
       replace_once(large, "\"size\": 3000,", "\"size\": 3000,\n      \"extra\": [\n        {\n          \"x\": 1\n        },\n        {\n          \"y\": [1,\n 2]\n        }\n      ],")},
      // Only the strings the reader takes are checked by the scanner: a skipped value is checked
      // on its own.
      {"an unknown key of a late entry holding text that is not UTF-8",
       replace_once(large, "\"size\": 6990,", "\"size\": 6990,\n      \"extra\": [\"\xff\"],")},
      {"an unknown key of the record holding text that is not UTF-8",
       replace_once(large, "\"files\"", "\"extra\": {\"a\": \"\xc3\"},\n  \"files\"")},
      {"braces and commas inside names",
       records::serialize_local_install_manifest(written_record(6000, [](std::size_t i, auto& entry) {
         // Doubled braces are fmt's escape for single ones, so entry 50 is named odd/,{
         // },"[50]".jar. Its quotes are written with backslashes in the JSON.
         if (i % 50 == 0) entry.path = fmt::format("odd/,{{ }},\"[{}]\".jar", i);
       }))},
      {"braces and commas inside names, without escapes",
       records::serialize_local_install_manifest(written_record(6000, [](std::size_t i, auto& entry) {
         // The same punctuation without the quotes, as in odd/,{ },[50] .jar, so the braces and
         // commas stand in the text with no backslash near them.
         if (i % 50 == 0) entry.path = fmt::format("odd/,{{ }},[{}] .jar", i);
       }))},
      {"entries without sizes or times",
       records::serialize_local_install_manifest(written_record(6000, [](std::size_t i, auto& entry) {
         // The three periods overlap, so the fields go missing alone and together: entry 3 loses
         // only its size, entry 15 its size and time, and entry 105 all three.
         if (i % 3 == 0) entry.size.reset();
         if (i % 5 == 0) entry.mtime.reset();
         if (i % 7 == 0) entry.sha256.reset();
       }))},
      {"trailing text", large + " x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_reading(c.text);
  }
}

}  // namespace
}  // namespace orvex::verify
