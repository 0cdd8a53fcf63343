// Java runtimes and archives made by the tests: a launcher that is a shell script answering
// "-version" the way a JVM does, JDK-shaped trees, tar.gz through the shared tar writer and ZIPs
// through libarchive's writer.
#pragma once

#include <archive.h>
#include <openssl/evp.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/tar_writer.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java::test {

namespace fs = std::filesystem;

// Lower-case hex SHA-256, 64 characters for any input, including an empty one.
inline std::string sha256_hex(std::string_view data) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    // High half of the byte first, so 0x0a gives "0a" and leading zeros are kept.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// A launcher that prints what a JVM prints for "-version", on stderr.
inline std::string java_script(const std::string& version) {
  // Exits with 2 unless the first argument is exactly -version, so a probe that passes anything
  // else gets no version text.
  return "#!/bin/sh\n[ \"$1\" = -version ] || exit 2\n"
         "echo 'openjdk version \"" + version + "\" 2024-10-15' >&2\n"
         "echo 'OpenJDK Runtime Environment (build " + version + "+11)' >&2\n";
}

inline fs::path write_executable(const fs::path& file, const std::string& content) {
  // Parents are created on demand, so callers can name a deep path in an empty folder.
  fs::create_directories(file.parent_path());
  orvex::test::write_whole_file(file, content);
  // Sets the mode to exactly 0755, whatever the umask gave the new file.
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return file;
}

// The members of a vendor's JDK archive: a top folder, bin/java, a library, the release file.
inline std::vector<orvex::test::Member> jdk_members(const std::string& version, const std::string& top = "jdk-21.0.5+11") {
  using orvex::test::Member;
  std::vector<Member> members;
  // '5' is tar's type flag for a directory. Folders come before their contents, and the modes are
  // set one by one because only folders and the launcher need the execute bit.
  members.push_back(Member{top + "/", "", '5'});
  members.back().mode = 0755;
  members.push_back(Member{top + "/bin/", "", '5'});
  members.back().mode = 0755;
  members.push_back(Member{top + "/bin/java", java_script(version)});
  members.back().mode = 0755;
  // Longer than one 512-byte tar block: 3000 bytes fill five blocks and 440 bytes of a sixth, so
  // readers must handle data over several blocks and its padding.
  members.push_back(Member{top + "/lib/modules", std::string(3000, 'm')});
  members.push_back(Member{top + "/release", "JAVA_VERSION=\"" + version + "\"\n"});
  return members;
}

inline std::string jdk_tar_gz(const std::string& version) { return orvex::test::gzip(orvex::test::tar(jdk_members(version))); }

// Holds permission bits only; write_zip takes the entry's type from the name.
struct ZipMember {
  std::string name;
  std::string data;
  mode_t mode = 0644;
  bool stored = false;  // else deflate
};

inline void write_zip(const fs::path& file, const std::vector<ZipMember>& members) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
  for (const ZipMember& m : members) {
    // The setting applies to entries whose header is written afterwards, so it is chosen anew for
    // each member and one archive can mix both methods.
    if (m.stored) archive_write_zip_set_compression_store(a);
    else archive_write_zip_set_compression_deflate(a);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    // A trailing slash makes the entry a directory, which is declared with size 0.
    const bool directory = m.name.ends_with('/');
    archive_entry_set_filetype(entry, directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, m.mode);
    archive_entry_set_size(entry, directory ? 0 : static_cast<la_int64_t>(m.data.size()));
    if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    if (!m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory, without which the file is not a complete ZIP.
  archive_write_close(a);
  archive_write_free(a);
}

inline std::vector<ZipMember> jdk_zip_members(const std::string& version) {
  std::vector<ZipMember> members;
  // Built from the tar members, so both formats hold the same tree. The tar type flag is dropped;
  // the slash at the end of folder names takes its place.
  for (const auto& m : jdk_members(version)) members.push_back({m.path, m.data, m.mode});
  return members;
}

// Rewrites the uncompressed size that the local header and the central directory declare for `name`.
inline void patch_declared_size(const fs::path& zip, const std::string& name, std::uint32_t size) {
  std::string bytes = orvex::test::read_whole_file(zip);
  auto u16 = [&](std::size_t at) {
    // The casts to unsigned char keep bytes from 0x80 up from turning negative. The low byte comes
    // first: 0x2c 0x01 gives 300.
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  int patched = 0;
  // Local header: size at 22, name length at 26, name at 30; central directory: 24, 28, 46.
  const struct { std::string signature; std::size_t size_at, length_at, name_at; } kinds[] = {
      {std::string("PK\x03\x04", 4), 22, 26, 30}, {std::string("PK\x01\x02", 4), 24, 28, 46}};
  for (const auto& kind : kinds) {
    // Resumes just past the four signature bytes, so each match is looked at once.
    for (std::size_t at = bytes.find(kind.signature); at != std::string::npos; at = bytes.find(kind.signature, at + 4)) {
      // The length is compared first, so a longer name that merely begins with `name` does not
      // match.
      if (u16(at + kind.length_at) != name.size() || bytes.compare(at + kind.name_at, name.size(), name) != 0) continue;
      // Little-endian, as ZIP requires: 0x01020304 is stored as 04 03 02 01.
      for (int i = 0; i < 4; ++i) bytes[at + kind.size_at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
      ++patched;
    }
  }
  // One local and one central header must have matched. Otherwise it throws before writing, and
  // the file stays as it was.
  if (patched != 2) throw std::runtime_error("no headers for " + name);
  orvex::test::write_whole_file(zip, bytes);
}

inline mode_t mode_of(const fs::path& path) {
  struct stat st {};
  // lstat reports a symbolic link's own mode, not its target's. A path that cannot be read gives
  // 0.
  if (::lstat(path.c_str(), &st) != 0) return 0;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
  return st.st_mode & 07777;
}

// Every path under `root`, relative, sorted.
inline std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // With an error code in place of exceptions, a missing root gives an empty list, and an error on
  // the way ends the walk with the paths found so far.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Real directories end in a slash. is_directory() follows links, so the second test keeps a
    // link to a directory from looking like one.
    out.push_back(fs::relative(it->path(), root).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
  }
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvex::java::test
