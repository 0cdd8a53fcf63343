// The folders under a resolved root, each resolved once for the many files a plan puts in it: a
// file is then looked at with one metadata call relative to its folder's descriptor, links not
// followed. Whatever the cache cannot answer exactly (a link, a file that is not regular, an odd
// spelling, a folder that cannot be opened) is left to the full joins of path_guards.hpp.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sync/paths/path_guards.hpp"

namespace orvex::paths {

// What one look at a relative path found.
struct PlainLook {
  enum class Kind {
    regular,    // a regular file, every folder on its way a plain folder: the path is canonical
    special,    // the same, but a folder, a pipe or a device rather than a regular file
    absent,     // nothing there (or a folder on its way is missing), the folders before it plain
    full_road,  // a link, an unusual spelling, or anything this cache does not answer
  } kind = Kind::full_road;
  struct stat info {};  // regular and special: the metadata, read without following a link
};

class ResolvedDirs {
 public:
  // At most `max_open` folders keep a descriptor (by default a share of the process's limit);
  // further folders are still resolved once, and their files looked at by their whole path.
  explicit ResolvedDirs(ResolvedRoot root, std::size_t max_open = 0);
  ~ResolvedDirs();
  ResolvedDirs(const ResolvedDirs&) = delete;
  ResolvedDirs& operator=(const ResolvedDirs&) = delete;

  const ResolvedRoot& root() const { return root_; }

  // `normalized` has "/" separators (normalize_separators). One metadata call for the file, plus
  // one open per folder the first time any thread asks for it. Safe from several threads at once.
  // A folder found missing is looked for again next time: a caller may be creating it.
  PlainLook look(std::string_view normalized) const;

  // The canonical root joined with `normalized`, as the joins below answer for a regular or
  // special look.
  std::filesystem::path canonical_join(std::string_view normalized) const;
  // The same path as text, without building a path on the way.
  std::string canonical_join_text(std::string_view normalized) const;

  struct Table;

 private:
  ResolvedRoot root_;
  std::unique_ptr<Table> table_;
};

// The same answers and texts as the joins under a ResolvedRoot, the folders taken from the cache.
std::expected<std::filesystem::path, std::string> safe_join_install_path(const ResolvedDirs& dirs,
                                                                         std::string_view relative);
std::expected<std::filesystem::path, std::string> transfer_safe_join(const ResolvedDirs& dirs,
                                                                     std::string_view relative);

}  // namespace orvex::paths
