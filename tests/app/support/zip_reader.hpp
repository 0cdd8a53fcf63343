// Reads back a report archive for the tests: each entry's content through libzip, and the fields
// of its central directory record as written (DOS time, method, flags, attributes), without any
// conversion by the library.
#pragma once

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace orvex::test {

// Filled in two passes by read_zip: everything but content comes from the raw directory bytes, and
// content is added afterwards through libzip.
struct ZipEntry {
  std::string name;
  std::string content;
  std::uint16_t made_by = 0;  // high byte: the OS of the attributes
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t external_attributes = 0;
};

// Bytes 34 12 give 0x1234. The casts matter because char may be signed, and a byte such as FF
// would otherwise spread its sign over the high half. The caller makes sure at + 1 is inside the
// buffer.
inline std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
inline std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// Every entry in central-directory order; throws when the archive is not one.
inline std::vector<ZipEntry> read_zip(const std::filesystem::path& archive) {
  const std::string bytes = read_whole_file(archive);
  // Searched from the back because the end record closes the archive, while the same four bytes
  // could also occur earlier inside an entry's data.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  // 22 is the size of the end record without its comment, so the reads at offsets 10 and 16 below
  // stay in bounds.
  if (end == std::string::npos || end + 22 > bytes.size()) throw std::runtime_error("no end of central directory");
  const std::uint16_t count = le16(bytes, end + 10);
  std::size_t at = le32(bytes, end + 16);
  std::vector<ZipEntry> entries;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (at + 46 > bytes.size() || bytes.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) {
      throw std::runtime_error("bad central directory record");
    }
    ZipEntry e;
    e.made_by = le16(bytes, at + 4);
    e.flags = le16(bytes, at + 8);
    e.method = le16(bytes, at + 10);
    e.dos_time = le16(bytes, at + 12);
    e.dos_date = le16(bytes, at + 14);
    const std::uint16_t name_length = le16(bytes, at + 28);
    const std::uint16_t extra_length = le16(bytes, at + 30);
    const std::uint16_t comment_length = le16(bytes, at + 32);
    e.external_attributes = le32(bytes, at + 38);
    e.name = bytes.substr(at + 46, name_length);
    // The name, extra field and comment follow the 46 fixed bytes, and their lengths vary, so all
    // three are needed to land on the next record.
    at += 46 + name_length + extra_length + comment_length;
    entries.push_back(std::move(e));
  }
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (za == nullptr) throw std::runtime_error("libzip cannot open the archive");
  // Contents are looked up by name, so two entries with the same name would both get the content
  // of the one libzip finds first.
  for (ZipEntry& e : entries) {
    zip_stat_t st;
    zip_file_t* f = zip_fopen(za, e.name.c_str(), 0);
    if (f == nullptr || zip_stat(za, e.name.c_str(), 0, &st) != 0) {
      zip_discard(za);
      throw std::runtime_error("cannot read entry " + e.name);
    }
    e.content.resize(st.size);
    // An empty entry skips the read and counts as complete. A failed read returns -1, which cannot
    // equal the size and ends in the same exception as a short one.
    const zip_int64_t got = e.content.empty() ? 0 : zip_fread(f, e.content.data(), st.size);
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(st.size)) {
      zip_discard(za);
      throw std::runtime_error("short read of entry " + e.name);
    }
  }
  // Closes the archive without writing anything back, so reading leaves the file under test
  // unchanged.
  zip_discard(za);
  return entries;
}

inline std::vector<std::string> entry_names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& e : entries) names.push_back(e.name);
  return names;
}

}  // namespace orvex::test
