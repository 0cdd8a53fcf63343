// Unpacking vendors' archives: the layout, the modes, and every refusal (paths, links, special
// entries, sizes, counts, unknown kinds).
#include "game/java/extract_java_archive.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/java/java_probe.hpp"
#include "game/java/java_settings.hpp"
#include "java_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/tar_writer.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;
using orvex::test::Member;
using Done = std::expected<void, std::string>;

// "" for success, else the error: readable in a failure message.
std::string outcome(const Done& done) { return done ? std::string() : done.error(); }
using test::ZipMember;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ExtractTest : public ::testing::Test {
 protected:
  // The fixture does not make this folder; the extraction has to create it.
  fs::path dest() const { return tmp / "staging"; }

  // Without another name the archive ends in .tar.gz, which matters because the kind is told from
  // the file name.
  fs::path write_tar(const std::vector<Member>& members, const std::string& name = "jdk.tar.gz") {
    return orvex::test::write_whole_file(tmp / name, orvex::test::gzip(orvex::test::tar(members)));
  }
  fs::path write_zip(const std::vector<ZipMember>& members, const std::string& name = "jdk.zip") {
    test::write_zip(tmp / name, members);
    return tmp / name;
  }

  orvex::test::TempDir tmp;
};

TEST_F(ExtractTest, TarAndZipUnpackARuntimeThatRuns) {
  auto tar = orvex::test::write_whole_file(tmp / "jdk-21-linux-x64.tar.gz", test::jdk_tar_gz("21.0.5"));
  auto zip = write_zip(test::jdk_zip_members("21.0.5"));
  // The same expectations hold for both kinds, so a difference between the two readers shows up
  // here.
  for (const fs::path& archive : std::vector<fs::path>{tar, zip}) {
    SCOPED_TRACE(archive);
    // Both rounds unpack into one folder; files of the first would otherwise make up for what the
    // second fails to write.
    fs::remove_all(dest());
    ASSERT_EQ(extract_java_archive(archive, dest()), Done());
    // The archive's top folder is missing from the expected tree: its entries land directly in the
    // destination.
    EXPECT_THAT(test::tree(dest()), ElementsAre("bin/", "bin/java", "lib/", "lib/modules", "release"));
    EXPECT_EQ(test::mode_of(dest() / "bin/java"), 0755u);
    EXPECT_EQ(test::mode_of(dest() / "lib/modules"), 0644u);
    EXPECT_EQ(test::mode_of(dest() / "lib"), 0755u);
    // The probe runs the launcher, so this proves that its content and its execute bit both came
    // through.
    EXPECT_EQ(probe_java_major(dest() / "bin/java"), 21u);
    EXPECT_EQ(orvex::test::read_whole_file(dest() / "release"), "JAVA_VERSION=\"21.0.5\"\n");
  }
}

TEST_F(ExtractTest, ModesLoseSetIdStickyAndGroupOrWorldWrite) {
  // The modes are octal, archive first and disk second. Each result is the mode limited to the
  // bits of 0755: 0666 keeps 0644, 01777 loses the sticky bit and the others' write bits, while
  // 0600 and 0500 hold nothing beyond the limit and stay.
  const std::pair<std::uint32_t, mode_t> cases[] = {
      {04755, 0755}, {02755, 0755}, {01777, 0755}, {0777, 0755}, {0666, 0644}, {0600, 0600}, {0500, 0500}};
  std::vector<Member> members;
  std::vector<ZipMember> zip_members;
  for (const auto& [mode, expected] : cases) {
    // to_string writes the mode in decimal, so 04755 becomes the file f2541. The names need only
    // differ, and they are rebuilt in the same way for the check below.
    Member m{"jdk/f" + std::to_string(mode), "x"};
    m.mode = mode;
    members.push_back(m);
    zip_members.push_back({m.path, "x", static_cast<mode_t>(mode)});
  }
  for (const fs::path& archive : std::vector<fs::path>{write_tar(members), write_zip(zip_members)}) {
    SCOPED_TRACE(archive);
    fs::remove_all(dest());
    ASSERT_EQ(extract_java_archive(archive, dest()), Done());
    for (const auto& [mode, expected] : cases) EXPECT_EQ(test::mode_of(dest() / ("f" + std::to_string(mode))), expected) << mode;
  }
}

TEST_F(ExtractTest, EntryPathsOutsideTheFolderAreRefused) {
  enum class Kind { zip, tar };
  struct Case {
    Kind kind;
    std::string name;
    std::string error;  // empty: written at `written`
    std::string written;
  };
  // The two kinds do not share all rules. A zip name is tidied, so jdk/./a//b is written at a/b,
  // whereas a tar name with an empty part, jdk//x, is refused. A name with a single part, such as
  // release, has no top folder to lose and is kept whole.
  const std::vector<Case> cases = {
      {Kind::zip, "../x", "Entrée zip suspecte refusée (path traversal): ../x", ""},
      {Kind::zip, "jdk/../x", "Entrée zip suspecte refusée (path traversal): jdk/../x", ""},
      {Kind::zip, "/x", "Entrée zip suspecte refusée (path traversal): /x", ""},
      {Kind::zip, "C:x", "Entrée zip suspecte refusée (path traversal): C:x", ""},
      // libarchive hands the name over with its backslashes already turned into slashes.
      {Kind::zip, "a\\..\\b", "Entrée zip suspecte refusée (path traversal): a/../b", ""},
      {Kind::zip, "jdk/C:/x", "Entrée zip suspecte refusée (path traversal): jdk/C:/x", ""},
      {Kind::zip, "jdk-21\\bin\\java.exe", "", "bin/java.exe"},
      {Kind::zip, "release", "", "release"},
      {Kind::zip, "jdk/./a//b", "", "a/b"},
      {Kind::tar, "jdk/../../x", "Entrée tar suspecte refusée (path traversal): jdk/../../x", ""},
      {Kind::tar, "jdk//x", "Entrée tar suspecte refusée (path traversal): jdk//x", ""},
      {Kind::tar, "jdk/a\\..\\..\\x", "Entrée tar suspecte refusée (path traversal): jdk/a\\..\\..\\x", ""},
      {Kind::tar, "jdk/C:x", "Entrée tar suspecte refusée (path traversal): jdk/C:x", ""},
      {Kind::tar, "jdk/bin/java", "", "bin/java"},
      {Kind::tar, "release", "", "release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.kind == Kind::zip ? "zip " : "tar ") + c.name);
    fs::remove_all(dest());
    // One entry per archive, so neither the error nor the file found can come from another entry.
    const fs::path archive = c.kind == Kind::zip ? write_zip({{c.name, "data"}}) : write_tar({Member{c.name, "data"}});
    auto result = extract_java_archive(archive, dest());
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(orvex::test::read_whole_file(dest() / c.written), "data");
    } else {
      EXPECT_EQ(outcome(result), c.error);
      // A refused name leaves nothing behind, not even a parent folder.
      EXPECT_THAT(test::tree(dest()), ElementsAre());
    }
  }
}

TEST_F(ExtractTest, LinksAreSkippedAndNothingIsWrittenThroughThem) {
  // '2' and '1' are the tar types for a symbolic and a hard link. The symbolic one points outside
  // the destination, the hard one at a file of the same archive; both are skipped, though the
  // second would do no harm.
  Member symlink{"jdk/legal/java.base", "", '2'};
  symlink.link_target = "/etc";
  Member hardlink{"jdk/bin/keytool", "", '1'};
  hardlink.link_target = "jdk/bin/java";
  // Were the link made, this entry would land in /etc.
  Member through{"jdk/legal/java.base/escaped", "x"};
  orvex::test::LogCapture capture;
  // A regular file follows the links: skipping them must not end the unpacking.
  auto result = extract_java_archive(write_tar({Member{"jdk/bin/java", "j"}, symlink, hardlink, Member{"jdk/lib/a", "a"}}), dest());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_THAT(test::tree(dest()), ElementsAre("bin/", "bin/java", "lib/", "lib/a"));
  EXPECT_THAT(capture.lines(), ::testing::IsSupersetOf({
      "WARN orvex_ulmar_launcher_lib::java_runtime: Tar entry lien ignoré: Some(\"jdk/legal/java.base\")",
      "WARN orvex_ulmar_launcher_lib::java_runtime: Tar entry lien ignoré: Some(\"jdk/bin/keytool\")"}));

  // The second archive holds the link and then an entry below the link's own name. As the link was
  // never made, legal/java.base is created as an ordinary folder and the entry stays inside the
  // destination.
  fs::remove_all(dest());
  ASSERT_TRUE(extract_java_archive(write_tar({symlink, through}), dest()).has_value());
  EXPECT_THAT(test::tree(dest()), ElementsAre("legal/", "legal/java.base/", "legal/java.base/escaped"));
  // Looks at the link's target itself, since the tree above covers the destination alone.
  EXPECT_FALSE(fs::exists("/etc/escaped"));
}

TEST_F(ExtractTest, SpecialEntriesAreRefusedBeforeAnythingIsMadeForThem) {
  // Each tar type byte stands beside the name the error must give it. A type without a name of its
  // own is shown by its character code: 'V' is 86.
  const std::pair<char, std::string> cases[] = {{'6', "Fifo"}, {'3', "Char"}, {'4', "Block"}, {'S', "GNUSparse"}, {'V', "Other(86)"}};
  for (const auto& [type, name] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(dest());
    auto result = extract_java_archive(write_tar({Member{"jdk/dev/node", "", type}}), dest());
    // The path in the message is the one the entry would have had on disk, with the top folder
    // already taken off.
    EXPECT_EQ(outcome(result), "Cannot unpack " + (dest() / "dev/node").string() +
                                   ": type d'entrée non pris en charge (" + name + ")");
    // Not even dev/ exists, so the type is looked at before the parent folders are made.
    EXPECT_THAT(test::tree(dest()), ElementsAre());
  }
}

TEST_F(ExtractTest, SizeCapsAtTheLimitAndOneAbove) {
  // Small caps let a few kilobytes reach both limits; the entry count keeps the usual value, as
  // this test is not about it.
  const ArchiveLimits limits{.max_zip_entries = 50'000, .max_entry_bytes = 1000, .max_total_bytes = 2500};
  // One entry at the cap passes, one byte more does not; the same for the whole archive.
  auto tar_of = [&](std::vector<std::size_t> sizes) {
    std::vector<Member> members;
    for (std::size_t i = 0; i < sizes.size(); ++i) members.push_back(Member{"jdk/f" + std::to_string(i), std::string(sizes[i], 'x')});
    return write_tar(members);
  };
  auto zip_of = [&](std::vector<std::size_t> sizes) {
    std::vector<ZipMember> members;
    for (std::size_t i = 0; i < sizes.size(); ++i) members.push_back({"jdk/f" + std::to_string(i), std::string(sizes[i], 'x')});
    return write_zip(members);
  };
  struct Case {
    std::vector<std::size_t> sizes;
    std::string tar_error, zip_error;
  };
  // Both caps are inclusive. 1000 + 1000 + 500 is 2500 and passes; with 501 the total is 2501,
  // although each entry is still within its own cap. The two kinds word the total error
  // differently, hence two columns.
  const Case cases[] = {
      {{1000}, "", ""},
      {{1001}, "Entrée tar trop grande (1001 > 1000 octets): jdk/f0", "Entrée zip trop grande (1001 > 1000 octets): jdk/f0"},
      {{1000, 1000, 500}, "", ""},
      {{1000, 1000, 501}, "Total tar décompressé > 2500 octets (bomb suspecté)",
       "Total décompressé dépasse 2500 octets (zip bomb suspecté)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sizes));
    fs::remove_all(dest());
    auto tar = extract_java_archive(tar_of(c.sizes), dest(), limits);
    EXPECT_EQ(tar.has_value() ? "" : tar.error(), c.tar_error);
    // Emptied again, because the zip repeats the file names the tar has just written.
    fs::remove_all(dest());
    auto zip = extract_java_archive(zip_of(c.sizes), dest(), limits);
    EXPECT_EQ(zip.has_value() ? "" : zip.error(), c.zip_error);
  }

  // What the headers declare is no bound on what an entry inflates to. (Larger than the reader's
  // own buffer, which would otherwise see the wrong size itself at the end of the stream.)
  fs::remove_all(dest());
  auto bomb = write_zip({{"jdk/bomb", std::string(4 << 20, '\0')}});
  // The header now claims 100 bytes, below the cap of 1000, while the data inflates to 4 MiB. The
  // check of the declared size passes, so the bytes have to be counted as they come out.
  test::patch_declared_size(bomb, "jdk/bomb", 100);
  EXPECT_EQ(outcome(extract_java_archive(bomb, dest(), limits)), "Décompression jdk/bomb dépasse 1000 octets (zip bomb suspecté)");

  // The build's own limits: an entry declared one byte past 256 MiB is refused before it is read.
  fs::remove_all(dest());
  auto declared = write_zip({{"jdk/f", "small"}});
  // The data is just "small", so the refusal can only rest on the declared 268435457 bytes.
  test::patch_declared_size(declared, "jdk/f", 268'435'457);
  EXPECT_EQ(outcome(extract_java_archive(declared, dest(), JavaSettings::from_build().limits)),
            "Entrée zip trop grande (268435457 > 268435456 octets): jdk/f");
  EXPECT_THAT(test::tree(dest()), ElementsAre());
}

// Raw deflate of `data` from a fresh state, ended by `flush`: after Z_FULL_FLUSH the blocks refer to
// nothing before them and end on a byte, so they decode to `data` wherever a stream holds them.
std::string raw_deflate(std::string_view data, int flush) {
  z_stream s{};
  // Negative window bits give bare deflate data without a header or a checksum, so that the pieces
  // can be joined. Z_RLE looks for repeats at distance one alone, which is quick and suits long
  // runs of zeros.
  if (deflateInit2(&s, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflateBound reckons with a stream that is finished in one call; the extra 64 bytes leave room
  // for the marker that a flush adds.
  std::string out(deflateBound(&s, data.size()) + 64, '\0');
  // The cast is there because next_in is not declared const; deflate only reads from it.
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&s, flush);
  // Ended before the result is checked, so that the state is freed even when the next line throws.
  // rc and the counters in s can still be read afterwards.
  deflateEnd(&s);
  // A finished stream answers Z_STREAM_END, a flushed one Z_OK. Input left over would mean that
  // the output is cut short.
  if (rc != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || s.avail_in != 0) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  return out;
}

// A .tar.gz of `entries` files of `entry_bytes` zeros each (a whole number of MiB), written in a
// moment: one MiB of zeros is deflated once and its blocks repeated, the gzip trailer's CRC-32
// combined from the pieces'. The archive is a few hundred bytes a MiB.
fs::path write_zeros_tar_gz(const fs::path& file, int entries, std::uint64_t entry_bytes) {
  constexpr std::size_t kMiB = 1 << 20;
  // The data is written in whole MiB, so any other size would not match the length in the tar
  // header. Whole MiB are also multiples of 512, which is why no padding follows an entry.
  if (entry_bytes % kMiB != 0) throw std::invalid_argument("entry_bytes");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The gzip header: two magic bytes, method 8 for deflate, no flags, no time, no extra flags and
  // an unknown system. The length is given because the text holds zero bytes.
  out.write("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t length = 0;
  // Each piece brings its own CRC and its uncompressed length. crc32_combine needs nothing more to
  // extend the running CRC, so a repeated MiB is not hashed again.
  auto put = [&](const std::string& deflated, uLong piece_crc, std::uint64_t piece_length) {
    out.write(deflated.data(), static_cast<std::streamsize>(deflated.size()));
    crc = crc32_combine(crc, piece_crc, static_cast<z_off_t>(piece_length));
    length += piece_length;
  };
  auto put_text = [&](const std::string& text, int flush) {
    put(raw_deflate(text, flush), crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())),
        text.size());
  };
  const std::string mib(kMiB, '\0');
  // The full flush is what permits the repetition: these blocks neither look back at earlier data
  // nor end in the middle of a byte.
  const std::string mib_deflated = raw_deflate(mib, Z_FULL_FLUSH);
  const uLong mib_crc = crc32(0, reinterpret_cast<const Bytef*>(mib.data()), static_cast<uInt>(mib.size()));
  for (int i = 0; i < entries; ++i) {
    // Every header differs in name and is deflated on its own; the size it states has to match the
    // zeros written after it.
    put_text(orvex::test::header_block("jdk/f" + std::to_string(i), "", '0', entry_bytes), Z_FULL_FLUSH);
    for (std::uint64_t done = 0; done < entry_bytes; done += kMiB) put(mib_deflated, mib_crc, kMiB);
  }
  // Two zero blocks of 512 bytes end a tar. Z_FINISH marks the last deflate block, so this piece
  // must come after all the others.
  put_text(std::string(1024, '\0'), Z_FINISH);
  // The gzip trailer is the CRC followed by the uncompressed length, 32 bits each and low byte
  // first. The cast keeps the length modulo 2^32, as the format wants it.
  for (const std::uint32_t word : {static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(length)}) {
    const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                           static_cast<char>(word >> 24)};
    out.write(bytes, 4);
  }
  // Write errors stay in the stream's state; flushing here makes a full disk fail at once, not
  // later as a damaged archive.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

// The caps an unpacking gets when nobody chooses others are the build's; with them, an archive whose
// entries each stay within their cap is refused once it passes 1 GiB in all (after four entries of
// 256 MiB are written, at the fifth one's header).
TEST_F(ExtractTest, TheBuildsCapsByDefaultAndTheTotalPastOneGibibyte) {
  // The limits of a plain ArchiveLimits and those of the build are stated in two places; the loop
  // holds both to the same numbers.
  for (const ArchiveLimits& limits : {ArchiveLimits{}, JavaSettings::from_build().limits}) {
    EXPECT_EQ(limits.max_zip_entries, 50'000u);
    EXPECT_EQ(limits.max_entry_bytes, 268'435'456u);
    EXPECT_EQ(limits.max_total_bytes, 1'073'741'824u);
  }
  // Four entries of 268435456 bytes make exactly 1073741824, which is still allowed. The fifth
  // would bring the total to 1342177280.
  const fs::path archive = write_zeros_tar_gz(tmp / "bomb.tar.gz", 5, 268'435'456);
  // Confirms the premise: under 4 MiB on disk stands for more than 1 GiB unpacked.
  EXPECT_LT(fs::file_size(archive), 4u << 20);
  EXPECT_EQ(outcome(extract_java_archive(archive, dest(), JavaSettings::from_build().limits)),
            "Total tar décompressé > 1073741824 octets (bomb suspecté)");
  // What was written before the refusal stays: the extraction does not clear its folder, so that
  // is left to its caller.
  EXPECT_THAT(test::tree(dest()), ElementsAre("f0", "f1", "f2", "f3"));
  EXPECT_EQ(fs::file_size(dest() / "f3"), 268'435'456u);
}

TEST_F(ExtractTest, ZipEntriesAreCountedBeforeAnythingIsWritten) {
  // The cap itself and one above it, so both sides of the limit are seen.
  for (const std::size_t count : {std::size_t{50'000}, std::size_t{50'001}}) {
    SCOPED_TRACE(count);
    // The top folder's own entry, over and over: counted, but nothing to write.
    std::vector<ZipMember> members(count - 1, ZipMember{"jdk/", ""});
    // The real file comes last: with 50000 entries the reader has to get through all the others to
    // reach it.
    members.push_back({"jdk/first-file", "x"});
    fs::remove_all(dest());
    auto result = extract_java_archive(write_zip(members), dest());
    if (count == 50'000) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_THAT(test::tree(dest()), ElementsAre("first-file"));
    } else {
      // The message gives the full count, 50001, not the point at which the cap was passed.
      EXPECT_EQ(outcome(result), "Archive refusée : 50001 entrées (max 50000).");
      EXPECT_THAT(test::tree(dest()), ElementsAre());
    }
  }
}

TEST_F(ExtractTest, UnknownKindsAndUnreadableArchives) {
  const std::string gz = test::jdk_tar_gz("21.0.5");
  // The content is a sound .tar.gz, so the refusal rests on the name alone. The ending is compared
  // with its case: .ZIP is not .zip.
  EXPECT_EQ(outcome(extract_java_archive(orvex::test::write_whole_file(tmp / "jdk.ZIP", gz), dest())), "Unknown archive format: jdk.ZIP");
  EXPECT_EQ(outcome(extract_java_archive(orvex::test::write_whole_file(tmp / "jdk.tar.bz2", gz), dest())), "Unknown archive format: jdk.tar.bz2");
  // This file was never written. The answer concerns its kind and not a failed open, so the name
  // is judged first; it also shows that "zip" without a dot is no ending.
  EXPECT_EQ(outcome(extract_java_archive(tmp / "zip", dest())), "Unknown archive format: zip");
  // .tgz is a known ending, so this one gets as far as opening the file and reports the system's
  // error.
  EXPECT_EQ(outcome(extract_java_archive(tmp / "missing.tgz", dest())), "Cannot open archive: No such file or directory (os error 2)");
  // The text after the prefix comes from the archive library, so it is not fixed here.
  EXPECT_THAT(extract_java_archive(orvex::test::write_whole_file(tmp / "bad.zip", "not a zip"), dest()).error(),
              HasSubstr("Invalid zip archive: "));
  EXPECT_THAT(extract_java_archive(orvex::test::write_whole_file(tmp / "bad.tgz", "not gzip"), dest()).error(),
              HasSubstr("Tar entry error: "));
  // A file where the folder must go.
  orvex::test::write_whole_file(tmp / "taken", "");
  // jdk.ZIP would be refused for its kind as well. Getting the folder's error instead shows that
  // the destination is made before the name is looked at.
  EXPECT_THAT(extract_java_archive(tmp / "jdk.ZIP", tmp / "taken" / "x").error(), HasSubstr("Cannot create extract dir: "));
}

}  // namespace
}  // namespace orvex::java
