// A modpack manifest and the install tree it describes, built together for a test.
//
//   InstallFixture fx;
//   fx.add("mods/a.jar", "content");                 // on disk, listed with its real digest
//   fx.add_listed("mods/b.jar", "other content");    // listed only, nothing on disk
//   fx.add("natives/x.dll", "x", {{"windows-x64"}}); // for one platform
//   verify_installation(fx.manifest(), fx.root(), "windows-x64", true);
//
// And looks at what is where in a tree (snapshot, content_of, children_of), and a manifest entry
// for given contents (entry_for).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hashing/file_sha256.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/manifest/manifest_sections.hpp"
#include "support/temp_dir.hpp"

namespace orvex::test {

class InstallFixture {
 public:
  InstallFixture() {
    manifest_.id = "ulmar-main";
    manifest_.version = "1.4.0";
    manifest_.baseUrl = "https://cdn.orvex.test/packs/";
  }

  // The install root (not created until a file is written there, or make_root()).
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view rel) const { return root_ / std::string(rel); }
  void make_root() const { std::filesystem::create_directories(root_); }
  const TempDir& temp() const { return temp_; }

  // Writes the file under the root and lists it with its real digest and size.
  records::ManifestFile& add(std::string_view rel, std::string_view content,
                             std::optional<std::vector<std::string>> platforms = std::nullopt) {
    write(rel, content);
    return list(rel, sha256_of(content), content.size(), std::move(platforms));
  }

  // Lists a file with the digest and size of `content`, without writing it.
  records::ManifestFile& add_listed(std::string_view rel, std::string_view content,
                                    std::optional<std::vector<std::string>> platforms = std::nullopt) {
    return list(rel, sha256_of(content), content.size(), std::move(platforms));
  }

  // Lists a file exactly as given.
  records::ManifestFile& list(std::string_view rel, std::string sha256, std::uint64_t size,
                              std::optional<std::vector<std::string>> platforms = std::nullopt) {
    records::ManifestFile file;
    file.path = std::string(rel);
    file.sha256 = std::move(sha256);
    file.size = size;
    file.url = "files/" + file.path;
    file.platforms = std::move(platforms);
    manifest_.files.push_back(std::move(file));
    return manifest_.files.back();
  }

  // Writes (or overwrites) a file under the root, parents created; "\" in `rel` is kept as is.
  std::filesystem::path write(std::string_view rel, std::string_view content) const {
    const std::filesystem::path file = root_ / std::string(rel);
    std::filesystem::create_directories(file.parent_path());
    return write_whole_file(file, content);
  }

  // Writes `.orvex-manifest.json` with the given content, as is.
  std::filesystem::path write_record_text(std::string_view text) const { return write(".orvex-manifest.json", text); }

  // Writes a record listing `files` with the given entries.
  std::filesystem::path write_record(std::vector<std::string> files, std::vector<records::LocalFileEntry> entries = {}) const {
    records::LocalInstallManifest record;
    record.manifestId = manifest_.id;
    record.version = manifest_.version;
    record.files = std::move(files);
    record.entries = std::move(entries);
    record.updatedAt = "2025-03-01T08:00:00+00:00";
    return write_record_text(records::serialize_local_install_manifest(record));
  }

  const records::ModpackManifest& manifest() const { return manifest_; }
  records::ModpackManifest& manifest() { return manifest_; }

  // The digest the launcher computes for `content` (through its own file hashing).
  std::string sha256_of(std::string_view content) const {
    const std::filesystem::path scratch = temp_.write_file("scratch/digest", content);
    return hashing::file_sha256_hex(scratch).value();
  }

 private:
  TempDir temp_;
  std::filesystem::path root_ = temp_.path() / "install";
  records::ModpackManifest manifest_;
};

// rel -> content of every regular file under `dir` (rel with "/"), skipping the launcher's own
// `.orvex-*` folders at the top; folders appear with the content "<dir>".
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), dir).generic_string();
    if (it.depth() == 0 && rel.starts_with(".orvex-")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    out[rel] = it->is_directory() ? "<dir>" : read_whole_file(it->path());
  }
  return out;
}

// rel -> "kind size mtime" of `dir` itself (rel ".") and of everything under it, links not
// followed: a tree that something wrote into, even to empty it again, no longer compares equal
// (give its entries an old modification time first, so that a change within the clock's tick shows).
inline std::map<std::string, std::string> metadata_snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  auto note = [&](const std::filesystem::path& at, const std::string& rel) {
    struct stat info{};
    if (::lstat(at.c_str(), &info) != 0) return;
    const char* kind = S_ISDIR(info.st_mode) ? "dir" : S_ISLNK(info.st_mode) ? "link" : S_ISREG(info.st_mode) ? "file" : "other";
    out[rel] = std::string(kind) + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
               std::to_string(info.st_mtim.tv_nsec);
  };
  note(dir, ".");
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    note(it->path(), std::filesystem::relative(it->path(), dir).generic_string());
  }
  return out;
}

// The content of `file`, or nothing when there is no regular file there.
inline std::optional<std::string> content_of(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The manifest entry for `content` at `path`.
inline records::ManifestFile entry_for(std::string path, std::string_view content) {
  TempDir scratch;
  const auto file = scratch.write_file("f", content);
  records::ManifestFile entry;
  entry.path = std::move(path);
  entry.sha256 = hashing::file_sha256_hex(file).value();
  entry.size = content.size();
  entry.url = "https://cdn.orvex.test/" + entry.path;
  return entry;
}

// The entries directly inside `dir` (none when it is missing).
inline std::vector<std::filesystem::path> children_of(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& child : std::filesystem::directory_iterator(dir, ec)) out.push_back(child.path());
  return out;
}

}  // namespace orvex::test
