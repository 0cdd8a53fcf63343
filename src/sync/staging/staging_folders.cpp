/*
 * Keeps a map from a folder's relative text to an O_PATH descriptor on it. add_folder_of fills the
 * map: plain_folder cuts the folder out of the file's path, and Table::add takes in its ancestors
 * before the folder itself. The lookups make the same cut and only read the map, so a file finds
 * its folder only if that folder was added earlier. A folder that could not be opened still gets
 * an entry, without a descriptor: it is not tried again, and the folders below it get none either.
 */
#include "sync/staging/staging_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <unordered_map>

#include "base/platform/descriptor_budget.hpp"
#include "base/platform/unique_fd.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::staging {

namespace {

// is_transparent here and in std::equal_to<> lets the map be searched with a string_view, without
// building a std::string for each lookup.
struct FolderHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The folder part of a file's relative path ("" right under the root), when every segment of the
// path is an ordinary name: anything else is the joins' to answer.
std::optional<std::string_view> plain_folder(std::string_view file) {
  if (file.empty() || file.front() == '/' || paths::has_control_byte(file)) return std::nullopt;
  for (std::size_t start = 0;;) {
    const std::size_t end = file.find('/', start);
    const std::string_view segment = file.substr(start, end == std::string_view::npos ? end : end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // For "a/b/c.txt" the cut is at 3 and the answer is "a/b"; "c.txt" has no cut and gives "". The
  // view points into the caller's text.
  const std::size_t cut = file.rfind('/');
  return cut == std::string_view::npos ? std::string_view() : file.substr(0, cut);
}

}  // namespace

struct StagingFolders::Table {
  struct Folder {
    platform::UniqueFd fd;  // none when the folder could not be had without a link or past the budget
    std::string path;       // the root joined with the folder's relative text
  };
  std::string root;
  Missing missing = Missing::make;
  std::size_t max_open = 0;
  // Descriptors held, the root's included: with max_open at 3, the root and two folders are
  // opened, and later folders get an entry only.
  std::size_t opened = 0;
  std::unordered_map<std::string, Folder, FolderHash, std::equal_to<>> folders;

  // For "a/b" the calls nest as "a/b", "a", "", and the entries are stored from the root down. The
  // references handed back outlive later insertions, since an unordered_map does not move its
  // elements when it rehashes.
  const Folder& add(std::string_view relative) {
    if (auto found = folders.find(relative); found != folders.end()) return found->second;
    Folder folder;
    if (relative.empty()) {
      folder.path = root;
      folder.fd.reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    } else {
      const std::size_t cut = relative.rfind('/');
      const Folder& parent = add(cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut));
      const std::string name(cut == std::string_view::npos ? relative : relative.substr(cut + 1));
      folder.path = parent.path == "/" ? "/" + name : parent.path + "/" + name;
      if (parent.fd && opened < max_open) {
        // The result is dropped because a folder already there fails with EEXIST; the openat below
        // decides whether there is a usable folder.
        if (missing == Missing::make) (void)::mkdirat(parent.fd.get(), name.c_str(), 0755);
        // A link in its place is not followed: that folder's files take the joins' whole road.
        folder.fd.reset(::openat(parent.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
    }
    if (folder.fd) ++opened;
    return folders.emplace(std::string(relative), std::move(folder)).first->second;
  }

  const Folder* find(std::string_view file) const {
    const auto relative = plain_folder(file);
    if (!relative) return nullptr;
    const auto found = folders.find(*relative);
    return found == folders.end() || !found->second.fd ? nullptr : &found->second;
  }
};

StagingFolders::StagingFolders(const std::filesystem::path& root, Missing missing, std::size_t max_open)
    : table_(std::make_unique<Table>()) {
  table_->root = root.native();
  while (table_->root.size() > 1 && table_->root.ends_with('/')) table_->root.pop_back();
  table_->missing = missing;
  // Zero, the default, stands for the budget the platform layer gives.
  table_->max_open = max_open > 0 ? max_open : platform::folder_descriptor_budget();
}

// Defined here, where Table is complete, as the unique_ptr needs to delete it.
StagingFolders::~StagingFolders() = default;

void StagingFolders::add_folder_of(std::string_view file) {
  if (const auto relative = plain_folder(file)) (void)table_->add(*relative);
}

int StagingFolders::folder_of(std::string_view file) const {
  const Table::Folder* folder = table_->find(file);
  return folder != nullptr ? folder->fd.get() : -1;
}

bool StagingFolders::is_in_folder(const std::filesystem::path& path, std::string_view file) const {
  const Table::Folder* folder = table_->find(file);
  if (folder == nullptr) return false;
  const std::string_view name = file.substr(file.rfind('/') + 1);
  const std::string& text = path.native();
  // The root "/" already ends in the separator, so it counts as length 0. Otherwise, for folder
  // "/s/a" and name "b.jar", the path must be 4 + 1 + 5 = 10 characters; testing the size first
  // keeps text[base] in range.
  const std::size_t base = folder->path == "/" ? 0 : folder->path.size();
  return text.size() == base + 1 + name.size() && text.starts_with(folder->path) && text[base] == '/' &&
         text.ends_with(name);
}

}  // namespace orvex::staging
