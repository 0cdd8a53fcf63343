/*
 * Derives a temporary path beside a destination, lengthening the name while it clashes with a
 * served file or folder.
 */
#include "sync/bundle/bundle_temp_name.hpp"

#include "base/text/path_text.hpp"

namespace orvex::bundle {

namespace fs = std::filesystem;

namespace {

bool taken(const std::string& candidate, const std::set<std::string>& served) {
  if (served.contains(candidate)) return true;
  const std::string folder = candidate + "/";
  // The set is sorted, so the first path not below "a/" shows whether anything lies under it: with
  // "a/x" served, "a" is taken.
  auto it = served.lower_bound(folder);
  return it != served.end() && it->starts_with(folder);
}

}  // namespace

fs::path bundle_temp_path(const fs::path& destination, std::string_view relative, const std::set<std::string>& served) {
  std::string name = destination.filename().native();
  if (name.empty() || !text::is_valid_utf8(name)) name = "entry";
  const auto slash = relative.rfind('/');
  // Keeps the slash: "a/b.txt" gives "a/", "b.txt" gives "".
  const std::string folder(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash + 1));
  std::string file = name + std::string(kBundleTempSuffix);
  while (taken(folder + file, served)) file += kBundleTempSuffix;
  return destination.parent_path() / file;
}

}  // namespace orvex::bundle
