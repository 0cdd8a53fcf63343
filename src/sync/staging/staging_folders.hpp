// The folders of a staging tree, each made (or only opened) once for the many files a plan puts in
// it, before anyone asks: one pass over the distinct folders, parents first, each opened relative
// to its parent without following a link. A file's own steps then take its name in its folder's
// descriptor instead of walking its whole path again. A folder that cannot be had so (a link or
// something else in its place, a failure, the descriptor budget spent) is left out: its files take
// their whole paths, as without the table. Read-only once built: safe from several threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvex::staging {

class StagingFolders {
 public:
  enum class Missing {
    make,  // a folder not there yet is made
    skip,  // only folders already there are opened
  };

  // `root` must be canonical (the canonical staging folder).
  StagingFolders(const std::filesystem::path& root, Missing missing, std::size_t max_open = 0);
  ~StagingFolders();
  StagingFolders(const StagingFolders&) = delete;
  StagingFolders& operator=(const StagingFolders&) = delete;

  // Takes in the folder of `file`, a relative path with "/" separators. Only before any lookup.
  void add_folder_of(std::string_view file);

  // The descriptor of the folder holding `file` (as given to add_folder_of), or -1 when the table
  // does not hold it.
  int folder_of(std::string_view file) const;
  // Whether `path` is the root joined with `file`, in the folder folder_of answers for: the path a
  // join answered for `file` is then that folder's entry.
  bool is_in_folder(const std::filesystem::path& path, std::string_view file) const;

  struct Table;

 private:
  std::unique_ptr<Table> table_;
};

}  // namespace orvex::staging
