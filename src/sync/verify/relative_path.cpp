/*
 * Gives a path one separator style, working on a copy.
 */
#include "sync/verify/relative_path.hpp"

#include <algorithm>

namespace orvex::verify {

std::string normalize_relative_path(std::string_view path) {
  std::string rel(path);
  // Runs are not merged: a\\b becomes a//b.
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return rel;
}

}  // namespace orvex::verify
