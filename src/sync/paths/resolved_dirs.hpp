// The folders under a resolved root, each resolved once for the many files a plan puts in it: a
// file is then looked at with one metadata call relative to its folder's descriptor, links not
// followed. Whatever the cache cannot answer exactly (a link, a file that is not regular, an odd
// spelling, a folder that cannot be opened) is left to the full joins of path_guards.hpp.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The folders of a known list of files, resolved before the threads that look at the files start:
// one pass over the distinct folders, each opened relative to its parent's descriptor without
// following a link, into a table those threads only read. A look is then one metadata call relative
// to the file's folder, with no lock and no lookup. It answers what ResolvedDirs::look answers, and
// leaves the same cases to the full joins, as well as a name missing from a folder other than the
// root: that folder may have been removed or replaced by a link since the table was made.
class FolderTable {
 public:
  using Id = std::uint32_t;
  // The folder given for a path the table does not answer (an unusual spelling).
  static constexpr Id kFullRoad = std::numeric_limits<Id>::max();

  // The distinct folders of the files, gathered on one thread before the table is made.
  class Folders {
   public:
    Folders();
    // The folder of `normalized` ("/" separators), added the first time it is met; kFullRoad for a
    // path that ResolvedDirs::look would not answer either.
    Id add(std::string_view normalized);
    // The folders another list gathered (a part of the files, on a thread of its own), added here:
    // the Id here of each of its Ids.
    std::vector<Id> absorb(const Folders& part);

   private:
    friend class FolderTable;
    struct Folder {
      std::string text;  // relative to the root; the root's is empty
      Id parent = kFullRoad;
      bool holds_files = false;
    };
    Id folder_of(std::string_view text);
    void grow();

    std::vector<Folder> folders_;  // each after its parent
    std::vector<Id> slots_;        // open addressing over folders_, keyed by the text
    Id last_ = 0;                  // the folder of the path added before
  };

  // At most `max_open` folders keep a descriptor while the table is made (as for ResolvedDirs);
  // those that hold no file close theirs once it is made. Many folders are opened on up to
  // `threads` threads.
  FolderTable(ResolvedRoot root, Folders folders, std::size_t max_open = 0, std::size_t threads = 1);
  ~FolderTable();
  FolderTable(const FolderTable&) = delete;
  FolderTable& operator=(const FolderTable&) = delete;

  const ResolvedRoot& root() const { return root_; }

  // The file at `normalized`, the path Folders::add answered `folder` for. Safe from several
  // threads at once.
  PlainLook look(Id folder, std::string_view normalized) const;

  // The canonical root joined with `normalized`, as ResolvedDirs::canonical_join_text.
  std::string canonical_join_text(std::string_view normalized) const;

 private:
  enum class State : std::uint8_t { plain, absent, full_road };
  struct Dir {
    State state = State::full_road;
    int fd = -1;  // plain: none past the descriptor budget, whose files take the full road
  };
  bool root_still_there() const;

  ResolvedRoot root_;
  std::vector<Dir> dirs_;  // by Id
};

// The same answers and texts as the joins under a ResolvedRoot, the folders taken from the cache.
std::expected<std::filesystem::path, std::string> safe_join_install_path(const ResolvedDirs& dirs,
                                                                         std::string_view relative);
std::expected<std::filesystem::path, std::string> transfer_safe_join(const ResolvedDirs& dirs,
                                                                     std::string_view relative);

}  // namespace orvex::paths
