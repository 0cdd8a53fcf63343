// The recovery of an interrupted apply over a plan of hostile bytes, in a real install root: whatever
// the plan says, nothing outside the root is moved, deleted or written. The root holds links to a
// folder and a file outside it, and so does the stamp folder; "@OUT@" in the input stands for the
// outside folder's absolute path, so that absolute names reach it too.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "base/logging/log.hpp"
#include "sync/staging/apply_plan.hpp"
#include "sync/staging/recover_apply.hpp"

namespace fs = std::filesystem;

// The logger is no part of this harness: every line is dropped.
namespace orvex::log {
bool enabled(Level, std::string_view) { return false; }
void write(Level, std::string_view, std::string_view) {}
}  // namespace orvex::log

namespace {

void write_file(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// rel -> kind, identity, size, time and content of everything at and under `dir`, links not followed.
std::map<std::string, std::string> state_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  auto note = [&](const fs::path& at, const std::string& rel) {
    struct stat info{};
    if (::lstat(at.c_str(), &info) != 0) return;
    std::ostringstream line;
    line << info.st_mode << ' ' << info.st_ino << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec << '.'
         << info.st_mtim.tv_nsec;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(at, std::ios::binary);
      line << ' ' << in.rdbuf();
    }
    out[rel] = line.str();
  };
  note(dir, ".");
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    note(it->path(), fs::relative(it->path(), dir).generic_string());
  }
  return out;
}

struct World {
  fs::path top;
  fs::path outside;
  fs::path root;
  fs::path stamp;
  std::map<std::string, std::string> outside_before;
  std::map<std::string, std::string> top_before;  // the folder holding the root and the outside

  World() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "orvex-fuzz-plan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    top = pattern;
    outside = top / "outside";
    root = top / "install";
    stamp = root / ".orvex-transaction-backup" / "20250301-080000-000000001";
    write_file(outside / "keep.txt", "not the launcher's");
    write_file(outside / "mods/a.jar", "outside a");
    write_file(outside / ".orvex-transaction-backup/20250301-080000-000000001/mods/a.jar", "outside backup");
    outside_before = state_of(outside);
    fs::create_directories(root);
    top_before = top_listing();
  }
  ~World() {
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::map<std::string, std::string> top_listing() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(top)) {
      struct stat info{};
      ::lstat(entry.path().c_str(), &info);
      out[entry.path().filename().string()] = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino);
    }
    return out;
  }

  // An install whose apply stopped half-way, with links out of it in the root and in the stamp folder.
  void reset() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path(), ignored);
    write_file(root / "mods/a.jar", "new a");
    write_file(root / "mods/b.jar", "old b");
    write_file(root / "c.txt", "new c");
    write_file(stamp / "mods/a.jar", "old a");
    write_file(stamp / "mods/b.jar", "old b again");
    fs::create_symlink(outside, root / "out");
    fs::create_symlink(outside / "keep.txt", root / "keep-link.txt");
    fs::create_symlink(outside, stamp / "out");
    fs::create_symlink(outside / "mods/a.jar", stamp / "a-link.jar");
    fs::create_symlink("../../../outside", stamp / "up");
  }
};

const World& world() {
  static const World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const World& w = world();
  w.reset();
  std::string plan(reinterpret_cast<const char*>(data), size);
  const std::string marker = "@OUT@";
  for (std::size_t at = plan.find(marker); at != std::string::npos; at = plan.find(marker, at)) {
    plan.replace(at, marker.size(), w.outside.string());
    at += w.outside.string().size();
  }
  write_file(w.stamp / orvex::staging::kApplyPlanName, plan);

  orvex::staging::recover_interrupted_applies(w.root);

  if (state_of(w.outside) != w.outside_before) std::abort();
  if (w.top_listing() != w.top_before) std::abort();
  return 0;
}
