// Tar archives made by the tests themselves: a small tar writer (ustar, GNU long names, pax paths,
// old GNU sparse headers, the header's mode), gzip through zlib, and the two as a .tar.gz file.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::test {

// The tests fill this by position, as in {path, data, type, {}, naming, 3}, so a field added
// anywhere but at the end shifts their values.
struct Member {
  std::string path;
  std::string data;
  char type = '0';
  // The size written in the header when it must differ from the data's.
  std::optional<std::uint64_t> header_size;
  // How tar() carries the path: in the name field alone, split over prefix and name, or in an
  // extra entry written before the real one.
  enum class Naming { plain, ustar_prefix, gnu_long_name, pax_path } naming = Naming::plain;
  // Old GNU sparse: number of 512-byte extension blocks after the header.
  int sparse_extensions = 0;
  std::uint32_t mode = 0644;
  std::string link_target;  // hard and symbolic links ('1', '2')
};

// Writes width - 1 octal digits, zero-padded from the left, then a NUL: 0644 in a width of 8
// becomes "0000644" and the NUL. High digits that do not fit are dropped.
inline void put_octal(std::string& block, std::size_t offset, std::size_t width, std::uint64_t value) {
  std::string digits(width - 1, '0');
  for (std::size_t i = width - 1; i-- > 0 && value;) {
    digits[i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
  block.replace(offset, width - 1, digits);
  block[offset + width - 1] = '\0';
}

// Builds one 512-byte header with its checksum. Names and link targets are cut at 100 bytes and
// prefixes at 155, so longer paths need one of the other namings.
inline std::string header_block(std::string_view name, std::string_view prefix, char type, std::uint64_t size,
                                bool sparse_extended = false, std::uint32_t mode = 0644,
                                std::string_view link_target = {}) {
  std::string block(512, '\0');
  block.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
  put_octal(block, 100, 8, mode);
  put_octal(block, 108, 8, 0);
  put_octal(block, 116, 8, 0);
  put_octal(block, 124, 12, size);
  put_octal(block, 136, 12, 0);
  block[156] = type;
  block.replace(157, std::min<std::size_t>(link_target.size(), 100), link_target.substr(0, 100));
  // The explicit length keeps the NUL that ends the ustar magic; a plain literal would stop before
  // it.
  block.replace(257, 6, std::string("ustar\0", 6));
  block.replace(263, 2, "00");
  block.replace(345, std::min<std::size_t>(prefix.size(), 155), prefix.substr(0, 155));
  // This byte tells a reader of old GNU sparse headers that extension blocks follow before the
  // data.
  if (sparse_extended) block[482] = 1;
  // The checksum is defined with its own field read as eight spaces, so the blanks go in before
  // the sum, and every other field must be set by now.
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  // Six digits and a NUL, then the space below, fill the eight bytes of the checksum field.
  put_octal(block, 148, 7, sum);
  block[155] = ' ';
  return block;
}

// The outer modulo adds nothing to an aligned archive: 512 bytes stay 512, while 513 get 511 more.
inline void pad(std::string& out) { out.append((512 - out.size() % 512) % 512, '\0'); }

inline std::string pax_record(std::string_view key, std::string_view value) {
  // The length counts its own digits.
  std::size_t length = key.size() + value.size() + 3;
  // Tries digit counts until the total agrees with itself. For "path" and "ab" the base is 9: one
  // digit gives 10, which has two, then two digits give 11, so the record is "11 path=ab".
  for (std::size_t digits = 1;; ++digits) {
    const std::string text = std::to_string(length + digits);
    if (text.size() == digits) return text + " " + std::string(key) + "=" + std::string(value) + "\n";
  }
}

inline std::string tar(const std::vector<Member>& members, bool end_blocks = true) {
  std::string out;
  for (const Member& m : members) {
    // Only the header takes the overriding size; the data written and padded below keeps its real
    // length.
    const std::uint64_t size = m.header_size.value_or(m.data.size());
    std::string name = m.path, prefix;
    switch (m.naming) {
      case Member::Naming::plain:
        break;
      case Member::Naming::ustar_prefix: {
        const auto slash = m.path.rfind('/');
        // Readers join prefix and name with a slash, so the one at the split is left out of both.
        prefix = m.path.substr(0, slash);
        name = m.path.substr(slash + 1);
        break;
      }
      case Member::Naming::gnu_long_name: {
        // The long name is stored with a closing NUL, which the size in its header counts.
        std::string long_name = m.path + '\0';
        out += header_block("././@LongLink", "", 'L', long_name.size());
        out += long_name;
        pad(out);
        name = m.path.substr(0, 99);
        break;
      }
      case Member::Naming::pax_path: {
        const std::string records = pax_record("path", m.path);
        out += header_block("PaxHeaders/x", "", 'x', records.size());
        out += records;
        pad(out);
        // The pax record overrides this name, so a reader that ignores the record shows itself by
        // the wrong path.
        name = "placeholder";
        break;
      }
    }
    out += header_block(name, prefix, m.type, size, m.sparse_extensions > 0, m.mode, m.link_target);
    for (int i = 0; i < m.sparse_extensions; ++i) {
      std::string extension(512, '\0');
      // Each extension block says whether another follows: three blocks carry 1, 1, 0.
      extension[504] = i + 1 < m.sparse_extensions ? 1 : 0;
      out += extension;
    }
    out += m.data;
    pad(out);
  }
  if (end_blocks) out.append(1024, '\0');
  return out;
}

inline std::string gzip(std::string_view data) {
  z_stream s{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&s, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // The single deflate call below must finish in one go, so the buffer is sized for the worst
  // case.
  std::string out(deflateBound(&s, data.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&s, Z_FINISH);
  // Freed before the result is checked, so the throw leaks nothing; total_out stays readable
  // afterwards.
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  return out;
}

// `members` as a .tar.gz file at `file`, its parents created; gives `file`.
inline std::filesystem::path write_tar_gz(const std::filesystem::path& file, const std::vector<Member>& members) {
  std::filesystem::create_directories(file.parent_path());
  const std::string bytes = gzip(tar(members));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush comes before the check so that a failed write of buffered bytes is noticed here.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

}  // namespace orvex::test
