// The tar reader over archives of several writers' forms, and the ways a stream can break.
#include "base/archive/tar_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/archive/gzip_reader.hpp"
#include "support/tar_writer.hpp"

namespace orvex::archive {
namespace {

using test::Member;

// Feeds tar and gzip bytes from memory into the two readers and compares what comes out.
// StringReader hands out the text in order and answers 0 at its end. The tar tests alternate
// between asking for the next entry and reading its data, and an empty entry marks the end of the
// archive. Some archives come from the test writer, some from libarchive, and the broken ones are
// patched by hand at fixed header offsets.
class StringReader final : public ByteReader {
 public:
  explicit StringReader(std::string text) : text_(std::move(text)) {}
  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override {
    // pos_ never passes the text's size, so the subtraction cannot wrap; at the end it gives 0.
    const std::size_t n = std::min(buffer.size(), text_.size() - pos_);
    std::memcpy(buffer.data(), text_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Holds its own copies, so the results remain valid after the TarReader that produced them is
// gone.
struct Read {
  TarEntryType type;
  std::string path;
  std::string data;
};

// Every entry with its data read to the end, or the first error.
std::expected<std::vector<Read>, std::string> read_all(ByteReader& source, bool read_data = true) {
  TarReader tar(source);
  std::vector<Read> out;
  for (;;) {
    auto entry = tar.next_entry();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return out;
    Read r{(*entry)->type, (*entry)->path, {}};
    if (read_data) {
      std::array<std::byte, 7> buffer;  // odd size: data crosses many reads
      for (;;) {
        auto n = tar.data().read(buffer);
        if (!n) return std::unexpected(n.error());
        // A read of 0 ends this entry's data only; the outer loop then asks for the next entry.
        if (*n == 0) break;
        r.data.append(reinterpret_cast<const char*>(buffer.data()), *n);
      }
    }
    out.push_back(std::move(r));
  }
}

TEST(TarReader, NamingFormsAndTheEntryAfterThem) {
  // 215 characters, more than the 100 bytes of a tar header's name field, so the name has to be
  // carried some other way.
  const std::string long_path = std::string(120, 'd') + "/" + std::string(90, 'f') + ".jar";
  struct Case {
    const char* name;
    Member member;
  };
  const std::vector<Case> cases = {
      {"plain name", {"mods/a.jar", "alpha"}},
      {"ustar prefix", {"config/" + std::string(120, 'p') + "/b.toml", "beta", '0', {}, Member::Naming::ustar_prefix}},
      {"GNU long name", {long_path, "gamma", '0', {}, Member::Naming::gnu_long_name}},
      {"pax path", {long_path, "delta", '0', {}, Member::Naming::pax_path}},
      {"GNU sparse with two extension blocks", {"s.bin", "sparse", 'S', {}, Member::Naming::plain, 2}},
      {"empty file", {"empty", ""}},
  };
  for (const auto& c : cases) {
    // The plain entry behind each case shows that the reader used up exactly the extra name or
    // sparse blocks, the data and its padding. One block too many or too few would lose
    // "after.txt".
    StringReader source(test::tar({c.member, {"after.txt", "next"}}));
    auto entries = read_all(source);
    ASSERT_TRUE(entries) << c.name << ": " << entries.error();
    ASSERT_EQ(entries->size(), 2u) << c.name;
    EXPECT_EQ((*entries)[0].path, c.member.path) << c.name;
    EXPECT_EQ((*entries)[0].data, c.member.data) << c.name;
    EXPECT_EQ((*entries)[0].type, tar_entry_type(static_cast<std::uint8_t>(c.member.type))) << c.name;
    EXPECT_EQ((*entries)[1].path, "after.txt") << c.name;
    EXPECT_EQ((*entries)[1].data, "next") << c.name;
  }
}

TEST(TarReader, UnreadDataIsPassedOver) {
  StringReader source(test::tar({{"a", std::string(5000, 'a')}, {"b", "bee"}}));
  TarReader tar(source);
  // The 5000 bytes of "a" are left unread. They fill ten blocks of 512, so the next call has to
  // pass over 5120 bytes, padding included, to reach the header of "b".
  ASSERT_TRUE(tar.next_entry().value());
  auto second = tar.next_entry();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->path, "b");
}

// Archives written by libarchive in its pax and GNU forms read back the same.
TEST(TarReader, ReadsWhatLibarchiveWrites) {
  const std::string long_path = "mods/" + std::string(150, 'n') + "/deep/" + std::string(80, 'z') + ".jar";
  struct Case {
    const char* name;
    int (*set_format)(struct archive*);
  };
  const std::vector<Case> cases = {
      {"pax", archive_write_set_format_pax_restricted},
      {"gnutar", archive_write_set_format_gnutar},
      {"ustar", archive_write_set_format_ustar},
  };
  for (const auto& c : cases) {
    // The deleter frees the writer even when an ASSERT leaves the test early.
    std::unique_ptr<struct archive, decltype(&archive_write_free)> w(archive_write_new(), &archive_write_free);
    ASSERT_EQ(c.set_format(w.get()), ARCHIVE_OK) << c.name;
    std::vector<char> out(1 << 20);
    size_t used = 0;
    ASSERT_EQ(archive_write_open_memory(w.get(), out.data(), out.size(), &used), ARCHIVE_OK);
    // True for the two formats other than ustar, which get the long path. The ustar archive gets
    // one of 138 characters, still over 100, that splits at a slash into prefix and name.
    const bool fits_ustar = c.set_format != archive_write_set_format_ustar;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"short.txt", "hello"}, {fits_ustar ? long_path : "a/" + std::string(130, 'u') + "/b.txt", "world"}};
    for (const auto& [path, data] : files) {
      std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), &archive_entry_free);
      archive_entry_set_pathname(e.get(), path.c_str());
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), 0644);
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
      ASSERT_EQ(archive_write_header(w.get(), e.get()), ARCHIVE_OK) << c.name << " " << archive_error_string(w.get());
      ASSERT_EQ(archive_write_data(w.get(), data.data(), data.size()), static_cast<la_ssize_t>(data.size()));
    }
    // Closing writes out what is still pending and the end of the archive, so the output is
    // complete only after this.
    ASSERT_EQ(archive_write_close(w.get()), ARCHIVE_OK);

    StringReader source(std::string(out.data(), used));
    auto entries = read_all(source);
    ASSERT_TRUE(entries) << c.name << ": " << entries.error();
    ASSERT_EQ(entries->size(), files.size()) << c.name;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ((*entries)[i].type, TarEntryType::Regular) << c.name;
      EXPECT_EQ((*entries)[i].path, files[i].first) << c.name;
      EXPECT_EQ((*entries)[i].data, files[i].second) << c.name;
    }
  }
}

TEST(TarReader, BrokenStreams) {
  const std::string good = test::tar({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  std::string bad_checksum = good;
  // The name changes after the checksum was computed, so the sum no longer matches.
  bad_checksum[0] = 'X';
  // A size that is no number, under a checksum that matches it.
  std::string bad_size = test::header_block("a.txt", "", '0', 5);
  // The size field starts at offset 124 and is octal, so neither "9" nor "z" is a digit there.
  bad_size.replace(124, 3, "9zz");
  // The checksum is defined with its own eight bytes counted as spaces, so they are blanked before
  // summing.
  bad_size.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char ch : bad_size) sum += ch;
  test::put_octal(bad_size, 148, 7, sum);
  // Only the header exists and no name data follows, so the refusal has to come from the announced
  // size of 2 MiB, before the data is read.
  std::string oversized_long_name = test::header_block("././@LongLink", "", 'L', 2 * 1024 * 1024);
  struct Case {
    const char* name;
    std::string archive;
    std::size_t entries_before;  // entries that were read before the failure
    std::string error;           // empty: a clean end
  };
  // Each small entry takes 1024 bytes, a header and one data block. Cutting at 1124 therefore
  // lands 100 bytes into the second header. Cutting at 515 leaves 3 of the 5 data bytes: the
  // single read below still succeeds and the entry counts, and the error comes when the next entry
  // is asked for.
  const std::vector<Case> cases = {
      {"intact", good, 2, ""},
      {"no end blocks: ends at a block boundary", test::tar({{"a.txt", "alpha"}}, false), 1, ""},
      {"checksum", bad_checksum, 0, "archive header checksum mismatch"},
      {"size field", bad_size, 0, "invalid size in tar header"},
      {"cut inside a header", good.substr(0, 1024 + 100), 1, "unexpected end of archive inside a header"},
      {"cut inside the data", good.substr(0, 512 + 3), 1, "unexpected end of archive"},
      {"long name beyond reason", oversized_long_name, 0, "tar metadata entry of 2097152 bytes refused"},
  };
  for (const auto& c : cases) {
    StringReader source(c.archive);
    TarReader tar(source);
    std::size_t count = 0;
    std::string error;
    for (;;) {
      auto entry = tar.next_entry();
      if (!entry) {
        error = entry.error();
        break;
      }
      if (!*entry) break;
      std::array<std::byte, 64> buffer;
      auto n = tar.data().read(buffer);
      if (!n) {
        error = n.error();
        break;
      }
      ++count;
    }
    EXPECT_EQ(count, c.entries_before) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(GzipReader, DecodesMembersAndReportsDamage) {
  const std::string text(100000, 'q');
  const std::string packed = test::gzip(text);
  std::string bad_crc = packed;
  // A gzip member ends with a 4-byte checksum and a 4-byte length, so this is the checksum's first
  // byte.
  bad_crc[packed.size() - 8] ^= 0x01;
  std::string bad_block = packed;
  bad_block[10] = '\xff';  // first deflate byte: block type 3 does not exist
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    bool fails;
  };
  // The short input loses the 8-byte trailer and one byte of compressed data. Bytes after a
  // complete member that do not begin another one are ignored.
  const std::vector<Case> cases = {
      {"one member", packed, text, false},
      {"two members", packed + test::gzip("tail"), text + "tail", false},
      {"trailing bytes after the last member", packed + "junk", text, false},
      {"cut short", packed.substr(0, packed.size() - 9), "", true},
      {"not gzip", "plain text, no gzip header", "", true},
      {"wrong checksum in the trailer", bad_crc, "", true},
      {"invalid deflate block", bad_block, "", true},
  };
  for (const auto& c : cases) {
    StringReader source(c.input);
    GzipReader gzip(source);
    std::string out;
    std::string error;
    std::array<std::byte, 4096> buffer;
    for (;;) {
      auto n = gzip.read(buffer);
      if (!n) {
        error = n.error();
        break;
      }
      if (*n == 0) break;
      out.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    EXPECT_EQ(!error.empty(), c.fails) << c.name << ": " << error;
    // For a failing input the output is not compared, since some text may be delivered before the
    // damage is met.
    if (!c.fails) {
      EXPECT_EQ(out, c.output) << c.name;
    }
    if (c.fails) {
      EXPECT_TRUE(error.starts_with("gzip: ")) << c.name << ": " << error;
      // A second read must fail again; an answer of 0 would look like a normal end.
      EXPECT_FALSE(gzip.read(buffer)) << c.name << ": the error stays";
    }
  }
}

TEST(TarReader, HeaderModeAndLinkTarget) {
  Member exec{"jdk/bin/java", "#!/bin/sh\n"};
  // The mode includes the setuid bit, so the expected value shows that more than the nine
  // permission bits is kept.
  exec.mode = 04755;
  Member link{"jdk/legal/LICENSE", "", '2'};
  link.link_target = "../../LICENSE";
  std::string broken_mode = test::header_block("x", "", '0', 0, false, 0644);
  // The mode field is the 8 bytes at offset 100. The length is given explicitly because the
  // literal contains NULs, which would otherwise end the string after "zz".
  broken_mode.replace(100, 8, std::string("zz\0\0\0\0\0\0", 8));
  // The checksum covers the changed field.
  broken_mode.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : broken_mode) sum += c;
  test::put_octal(broken_mode, 148, 7, sum);
  broken_mode[155] = ' ';
  // The first part is written without end blocks, so the patched header follows directly. The 1024
  // zero bytes are the two empty blocks that close the archive.
  StringReader source(test::tar({exec, link, Member{"jdk/lib/a", "a"}}, false) + broken_mode +
                      std::string(1024, '\0'));
  TarReader tar(source);
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> seen;
  for (;;) {
    auto entry = tar.next_entry();
    ASSERT_TRUE(entry.has_value()) << entry.error();
    if (!*entry) break;
    seen.emplace_back((*entry)->mode, (*entry)->link_target);
  }
  // A mode that cannot be read gives an empty value and the entry is still returned, unlike a bad
  // size, which stops the reading.
  const std::vector<std::pair<std::optional<std::uint32_t>, std::string>> expected = {
      {04755, ""}, {0644, "../../LICENSE"}, {0644, ""}, {std::nullopt, ""}};
  EXPECT_EQ(seen, expected);
}

TEST(GzipReader, AnyInputBufferDecodesTheSameBytes) {
  std::string data;
  // The product stays below 1.6 billion, within a 32-bit int. The bytes repeat every 251
  // positions, so the data compresses without being one single run.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 7919) % 251);
  const std::string packed = test::gzip(data);
  // With an input buffer of 1 byte, every multi-byte field of the header and trailer is split
  // across refills.
  for (std::size_t input : {std::size_t{1}, std::size_t{511}, kGzipInputBuffer, std::size_t{32 * 1024}}) {
    SCOPED_TRACE(input);
    StringReader source(packed);
    GzipReader gzip(source, input);
    std::string out;
    std::array<std::byte, 4096> buffer;
    for (;;) {
      auto n = gzip.read(buffer);
      ASSERT_TRUE(n.has_value()) << n.error();
      if (*n == 0) break;
      out.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    EXPECT_EQ(out, data);
  }
}

}  // namespace
}  // namespace orvex::archive
