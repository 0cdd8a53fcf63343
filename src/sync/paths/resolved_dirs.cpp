#include "sync/paths/resolved_dirs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "base/platform/descriptor_budget.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/split.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

namespace {

enum class DirState : int {
  unknown,
  plain,      // a folder, reached from the root through plain folders only
  absent,     // missing, the folders before it plain; looked for again next time
  full_road,  // a link, not a folder, or not openable: its files take the full road
};

struct Dir {
  std::mutex mutex;
  std::atomic<DirState> state{DirState::unknown};
  int fd = -1;       // set before `state` becomes plain; none past the descriptor budget
  std::string path;  // the canonical root joined with the folder's relative text
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

bool plain_segments(std::string_view normalized) {
  if (normalized.empty() || normalized.front() == '/' || has_control_byte(normalized)) return false;
  return std::ranges::none_of(text::split(normalized, '/'), [](std::string_view segment) {
    return segment.empty() || segment == "." || segment == "..";
  });
}

// One metadata read of `name` in the folder `fd`, links not followed. Most names fit a small buffer
// on the stack: no allocation per file.
int stat_in(int fd, std::string_view name, struct stat& info) {
  char small[256];
  std::string large;
  const char* file = small;
  if (name.size() < sizeof small) {
    name.copy(small, name.size());
    small[name.size()] = '\0';
  } else {
    large.assign(name);
    file = large.c_str();
  }
  return ::fstatat(fd, file, &info, AT_SYMLINK_NOFOLLOW);
}

PlainLook::Kind kind_of(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return PlainLook::Kind::full_road;
  return S_ISREG(info.st_mode) ? PlainLook::Kind::regular : PlainLook::Kind::special;
}

std::string joined_text(const fs::path& base, std::string_view normalized) {
  const std::string& text = base.native();
  std::string joined;
  joined.reserve(text.size() + 1 + normalized.size());
  joined += text;
  if (!joined.ends_with('/')) joined += '/';
  joined += normalized;
  return joined;
}

bool is_directory_at(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::atomic<std::uint64_t> next_table_id{1};

// Each thread's memo of the folders it already found in one table: the files of a plan share few
// folders, so the shared table's lock is taken about once per folder and thread instead of once per
// file. A memo of another table (told by its id, never by its address) is dropped.
struct FolderMemo {
  static constexpr std::size_t kMax = 4096;
  std::uint64_t table_id = 0;
  std::unordered_map<std::string_view, Dir*> dirs;  // the keys view the table's own keys
};
thread_local FolderMemo folder_memo;

}  // namespace

struct ResolvedDirs::Table {
  const std::uint64_t id = next_table_id.fetch_add(1, std::memory_order_relaxed);
  std::string canonical_root;
  std::size_t max_open = 0;
  std::atomic<std::size_t> opened{0};
  mutable std::shared_mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Dir>, TextHash, std::equal_to<>> dirs;

  ~Table() {
    for (auto& [name, dir] : dirs) {
      if (dir->fd >= 0) ::close(dir->fd);
    }
  }

  Dir& entry(std::string_view relative) {
    FolderMemo& memo = folder_memo;
    if (memo.table_id != id) {
      memo.dirs.clear();
      memo.table_id = id;
    }
    if (auto known = memo.dirs.find(relative); known != memo.dirs.end()) return *known->second;
    auto [key, dir] = shared_entry(relative);
    if (memo.dirs.size() >= FolderMemo::kMax) memo.dirs.clear();
    memo.dirs.emplace(key, &dir);
    return dir;
  }

  // The entry and the table's key for it (nodes never move: the key's text stays where it is).
  std::pair<std::string_view, Dir&> shared_entry(std::string_view relative) {
    {
      std::shared_lock lock(mutex);
      if (auto found = dirs.find(relative); found != dirs.end()) return {found->first, *found->second};
    }
    std::unique_lock lock(mutex);
    auto [at, added] = dirs.try_emplace(std::string(relative), nullptr);
    if (added) {
      at->second = std::make_unique<Dir>();
      at->second->path = relative.empty() ? canonical_root : (fs::path(canonical_root) / relative).string();
    }
    return {at->first, *at->second};
  }

  // Whether a missing name right under the root means "absent": only while the root is still a
  // folder (a root gone since it was resolved is named by the full road).
  bool root_still_there() const { return is_directory_at(canonical_root); }

  DirState resolve(Dir& dir, std::string_view relative) {
    const DirState known = dir.state.load(std::memory_order_acquire);
    if (known == DirState::plain || known == DirState::full_road) return known;
    std::lock_guard lock(dir.mutex);
    DirState state = dir.state.load(std::memory_order_acquire);
    if (state == DirState::plain || state == DirState::full_road) return state;
    state = open_folder(dir, relative);
    dir.state.store(state, std::memory_order_release);
    return state;
  }

  DirState open_folder(Dir& dir, std::string_view relative) {
    if (relative.empty()) {
      const int fd = ::open(canonical_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return DirState::full_road;
      dir.fd = fd;
      opened.fetch_add(1, std::memory_order_relaxed);
      return DirState::plain;
    }
    const std::size_t cut = relative.rfind('/');
    const std::string_view parent_text = cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut);
    const std::string name(cut == std::string_view::npos ? relative : relative.substr(cut + 1));
    Dir& parent = entry(parent_text);
    const DirState parent_state = resolve(parent, parent_text);
    if (parent_state != DirState::plain) return parent_state;

    int err = 0;
    if (parent.fd >= 0 && opened.fetch_add(1, std::memory_order_relaxed) < max_open) {
      const int fd = ::openat(parent.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        dir.fd = fd;
        return DirState::plain;
      }
      err = errno;
      opened.fetch_sub(1, std::memory_order_relaxed);
    } else {
      if (parent.fd >= 0) opened.fetch_sub(1, std::memory_order_relaxed);
      struct stat info {};
      const int rc = parent.fd >= 0 ? ::fstatat(parent.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW)
                                    : ::fstatat(AT_FDCWD, dir.path.c_str(), &info, AT_SYMLINK_NOFOLLOW);
      if (rc == 0) return S_ISDIR(info.st_mode) ? DirState::plain : DirState::full_road;
      err = errno;
    }
    if (err != ENOENT) return DirState::full_road;
    if (parent_text.empty() && !root_still_there()) return DirState::unknown;  // full road this time
    return DirState::absent;
  }
};

ResolvedDirs::ResolvedDirs(ResolvedRoot root, std::size_t max_open)
    : root_(std::move(root)), table_(std::make_unique<Table>()) {
  table_->max_open = max_open > 0 ? max_open : platform::folder_descriptor_budget();
  if (root_.canonical()) {
    table_->canonical_root = root_.canonical()->string();
    table_->resolve(table_->entry(""), "");
  }
}

ResolvedDirs::~ResolvedDirs() = default;

fs::path ResolvedDirs::canonical_join(std::string_view normalized) const { return *root_.canonical() / normalized; }

std::string ResolvedDirs::canonical_join_text(std::string_view normalized) const {
  return joined_text(*root_.canonical(), normalized);
}

PlainLook ResolvedDirs::look(std::string_view normalized) const {
  PlainLook out;
  if (!root_.canonical() || !plain_segments(normalized)) return out;
  const std::size_t cut = normalized.rfind('/');
  const std::string_view folder = cut == std::string_view::npos ? std::string_view() : normalized.substr(0, cut);
  const std::string_view name = cut == std::string_view::npos ? normalized : normalized.substr(cut + 1);
  Dir& dir = table_->entry(folder);
  switch (table_->resolve(dir, folder)) {
    case DirState::plain:
      break;
    case DirState::absent:
      out.kind = PlainLook::Kind::absent;
      return out;
    case DirState::unknown:
    case DirState::full_road:
      return out;
  }
  int rc = 0;
  if (dir.fd >= 0) {
    rc = stat_in(dir.fd, name, out.info);
  } else {
    const std::string file = dir.path + "/" + std::string(name);
    rc = ::fstatat(AT_FDCWD, file.c_str(), &out.info, AT_SYMLINK_NOFOLLOW);
  }
  if (rc != 0) {
    if (errno == ENOENT && (!folder.empty() || table_->root_still_there())) out.kind = PlainLook::Kind::absent;
    return out;
  }
  out.kind = kind_of(out.info);
  return out;
}

namespace {

bool plain_segment(std::string_view segment) {
  return !segment.empty() && segment != "." && segment != ".." && !has_control_byte(segment);
}

std::size_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Below this many folders of one depth one thread opens them: starting threads would cost more.
constexpr std::size_t kParallelOpenMin = 64;

}  // namespace

FolderTable::Folders::Folders() {
  folders_.emplace_back();
  grow();
}

FolderTable::Id FolderTable::Folders::add(std::string_view normalized) {
  if (normalized.empty() || normalized.front() == '/') return kFullRoad;
  const std::size_t cut = normalized.rfind('/');
  if (!plain_segment(cut == std::string_view::npos ? normalized : normalized.substr(cut + 1))) return kFullRoad;
  const std::string_view folder = cut == std::string_view::npos ? std::string_view() : normalized.substr(0, cut);
  // The files of a folder mostly come one after another.
  if (folder != folders_[last_].text) {
    const Id id = folder_of(folder);
    if (id == kFullRoad) return kFullRoad;
    last_ = id;
  }
  folders_[last_].holds_files = true;
  return last_;
}

std::vector<FolderTable::Id> FolderTable::Folders::absorb(const Folders& part) {
  std::vector<Id> ids(part.folders_.size());
  for (Id id = 0; id < part.folders_.size(); ++id) {
    ids[id] = folder_of(part.folders_[id].text);
    folders_[ids[id]].holds_files |= part.folders_[id].holds_files;
  }
  return ids;
}

FolderTable::Id FolderTable::Folders::folder_of(std::string_view text) {
  const std::size_t hash = text_hash(text);
  for (std::size_t mask = slots_.size() - 1, s = hash & mask; slots_[s] != kFullRoad; s = (s + 1) & mask) {
    if (folders_[slots_[s]].text == text) return slots_[s];
  }
  // A new folder: its parent first, so that each folder comes after its parent.
  const std::size_t cut = text.rfind('/');
  if (!plain_segment(cut == std::string_view::npos ? text : text.substr(cut + 1))) return kFullRoad;
  const Id parent = folder_of(cut == std::string_view::npos ? std::string_view() : text.substr(0, cut));
  if (parent == kFullRoad) return kFullRoad;
  const auto id = static_cast<Id>(folders_.size());
  folders_.push_back(Folder{std::string(text), parent, false});
  if (folders_.size() * 2 > slots_.size()) {
    grow();
  } else {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hash & mask;
    while (slots_[s] != kFullRoad) s = (s + 1) & mask;
    slots_[s] = id;
  }
  return id;
}

void FolderTable::Folders::grow() {
  slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), kFullRoad);
  const std::size_t mask = slots_.size() - 1;
  for (Id id = 0; id < folders_.size(); ++id) {
    std::size_t s = text_hash(folders_[id].text) & mask;
    while (slots_[s] != kFullRoad) s = (s + 1) & mask;
    slots_[s] = id;
  }
}

FolderTable::FolderTable(ResolvedRoot root, Folders folders, std::size_t max_open, std::size_t threads)
    : root_(std::move(root)), dirs_(folders.folders_.size()) {
  if (!root_.canonical()) return;
  max_open = max_open > 0 ? max_open : platform::folder_descriptor_budget();
  std::atomic<std::size_t> opened{0};
  Dir& top = dirs_[0];
  top.fd = ::open(root_.canonical()->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top.fd < 0) return;
  top.state = State::plain;
  opened = 1;

  // One open per folder, relative to its parent's descriptor; the folders of one depth on several
  // threads when they are many, each depth once the one above it is done.
  auto resolve = [&](Id id) {
    const Folders::Folder& folder = folders.folders_[id];
    const Dir& parent = dirs_[folder.parent];
    Dir& dir = dirs_[id];
    if (parent.state != State::plain || parent.fd < 0) {
      dir.state = parent.state == State::absent ? State::absent : State::full_road;
      return;
    }
    const char* name = folder.text.c_str() + (folder.text.rfind('/') + 1);  // npos + 1 is 0
    int err = 0;
    if (opened.fetch_add(1, std::memory_order_relaxed) < max_open) {
      dir.fd = ::openat(parent.fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (dir.fd >= 0) {
        dir.state = State::plain;
        return;
      }
      err = errno;
      opened.fetch_sub(1, std::memory_order_relaxed);
    } else {
      // Past the budget a folder is still told apart, but its files take the full road.
      struct stat info {};
      if (::fstatat(parent.fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        dir.state = S_ISDIR(info.st_mode) ? State::plain : State::full_road;
        return;
      }
      err = errno;
    }
    // A name missing right under the root is absent only while the root is still a folder.
    if (err == ENOENT && (folder.parent != 0 || root_still_there())) dir.state = State::absent;
  };
  std::vector<std::vector<Id>> depths;
  std::vector<std::uint32_t> depth_of(dirs_.size(), 0);
  for (Id id = 1; id < dirs_.size(); ++id) {
    depth_of[id] = depth_of[folders.folders_[id].parent] + 1;
    if (depths.size() < depth_of[id]) depths.resize(depth_of[id]);
    depths[depth_of[id] - 1].push_back(id);
  }
  for (const std::vector<Id>& level : depths) {
    const std::size_t workers = level.size() < kParallelOpenMin ? 1 : std::max<std::size_t>(threads, 1);
    runtime::parallel_for_each(level.size(), (level.size() + workers - 1) / workers,
                               [&](std::size_t k) { resolve(level[k]); });
  }
  // A folder that holds no file was needed only to open its children.
  for (Id id = 0; id < dirs_.size(); ++id) {
    if (!folders.folders_[id].holds_files && dirs_[id].fd >= 0) {
      ::close(dirs_[id].fd);
      dirs_[id].fd = -1;
    }
  }
}

FolderTable::~FolderTable() {
  for (const Dir& dir : dirs_) {
    if (dir.fd >= 0) ::close(dir.fd);
  }
}

bool FolderTable::root_still_there() const { return is_directory_at(root_.canonical()->native()); }

std::string FolderTable::canonical_join_text(std::string_view normalized) const {
  return joined_text(*root_.canonical(), normalized);
}

PlainLook FolderTable::look(Id folder, std::string_view normalized) const {
  PlainLook out;
  if (folder >= dirs_.size()) return out;
  const Dir& dir = dirs_[folder];
  if (dir.state == State::absent) {
    out.kind = PlainLook::Kind::absent;
    return out;
  }
  if (dir.state != State::plain || dir.fd < 0) return out;
  const std::size_t cut = normalized.rfind('/');
  if (stat_in(dir.fd, cut == std::string_view::npos ? normalized : normalized.substr(cut + 1), out.info) != 0) {
    // Missing from a folder below the root: the folder may have gone since the table was made,
    // which only the full road tells.
    if (errno == ENOENT && folder == 0 && root_still_there()) out.kind = PlainLook::Kind::absent;
    return out;
  }
  out.kind = kind_of(out.info);
  return out;
}

std::expected<fs::path, std::string> safe_join_install_path(const ResolvedDirs& dirs, std::string_view relative) {
  const ResolvedRoot& root = dirs.root();
  if (!root.canonical() || relative.empty() || relative == ".") return safe_join_install_path(root.given(), relative);
  const std::string normalized = normalize_separators(relative);
  if (!is_safe_relative(normalized)) {
    return safe_join_install_path(root.given(), relative);
  }
  switch (dirs.look(normalized).kind) {
    case PlainLook::Kind::regular:
    case PlainLook::Kind::special:
      return dirs.canonical_join(normalized);
    case PlainLook::Kind::absent:
      return root.given() / normalized;
    case PlainLook::Kind::full_road:
      break;
  }
  return safe_join_install_path(root.given(), relative);
}

std::expected<fs::path, std::string> transfer_safe_join(const ResolvedDirs& dirs, std::string_view relative) {
  const ResolvedRoot& root = dirs.root();
  if (!root.canonical()) return transfer_safe_join(root.given(), relative);
  const std::string normalized = normalize_separators(relative);
  if (!is_safe_relative(normalized)) {
    return transfer_safe_join(root.given(), relative);
  }
  switch (dirs.look(normalized).kind) {
    case PlainLook::Kind::regular:
    case PlainLook::Kind::special:
    case PlainLook::Kind::absent:
      return dirs.canonical_join(normalized);
    case PlainLook::Kind::full_road:
      break;
  }
  return transfer_safe_join(root.given(), relative);
}

}  // namespace orvex::paths
