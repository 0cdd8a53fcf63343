// Joins under a root resolved once: the relative part is walked with one metadata read per
// component, and any case the walk cannot answer exactly is handed to the full joins.
#include <sys/stat.h>

#include <cerrno>

#include "base/text/split.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

namespace {

enum class Walk {
  whole,     // every component is there, none of them a link: the joined path is canonical
  partial,   // a plain folder chain, then a component that is not there
  full_road  // anything else
};

// Walks `normalized` (no "..", not absolute) under the canonical root.
Walk walk_relative(const fs::path& canonical_root, std::string_view normalized) {
  if (normalized.empty()) return Walk::full_road;
  std::string at = canonical_root.string();
  const auto segments = text::split(normalized, '/');
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view segment = segments[i];
    if (segment.empty() || segment == ".") return Walk::full_road;
    if (at.empty() || at.back() != '/') at += '/';
    at += segment;
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) return Walk::full_road;
      if (i > 0) return Walk::partial;
      // A root gone since it was resolved gets the full road and its text.
      struct stat root_info {};
      return ::lstat(canonical_root.c_str(), &root_info) == 0 && S_ISDIR(root_info.st_mode) ? Walk::partial
                                                                                          : Walk::full_road;
    }
    if (S_ISLNK(info.st_mode)) return Walk::full_road;
    if (i + 1 == segments.size()) return Walk::whole;
    if (!S_ISDIR(info.st_mode)) return Walk::full_road;
  }
  return Walk::full_road;  // split gives at least one segment
}

}  // namespace

ResolvedRoot::ResolvedRoot(fs::path root) : given_(std::move(root)) {
  std::error_code ec;
  fs::path canonical = fs::canonical(given_, ec);
  if (!ec) canonical_ = std::move(canonical);
}

std::expected<fs::path, std::string> safe_join_install_path(const ResolvedRoot& root, std::string_view relative) {
  if (!root.canonical() || relative.empty() || relative == ".") return safe_join_install_path(root.given(), relative);
  const std::string normalized = normalize_separators(relative);
  if (!is_safe_relative(normalized)) {
    return safe_join_install_path(root.given(), relative);
  }
  switch (walk_relative(*root.canonical(), normalized)) {
    case Walk::whole:
      return *root.canonical() / normalized;
    case Walk::partial:
      return root.given() / normalized;
    case Walk::full_road:
      break;
  }
  return safe_join_install_path(root.given(), relative);
}

std::expected<fs::path, std::string> transfer_safe_join(const ResolvedRoot& root, std::string_view relative) {
  if (!root.canonical()) return transfer_safe_join(root.given(), relative);
  const std::string normalized = normalize_separators(relative);
  if (!is_safe_relative(normalized)) {
    return transfer_safe_join(root.given(), relative);
  }
  switch (walk_relative(*root.canonical(), normalized)) {
    case Walk::whole:
    case Walk::partial:
      return *root.canonical() / normalized;
    case Walk::full_road:
      break;
  }
  return transfer_safe_join(root.given(), relative);
}

}  // namespace orvex::paths
