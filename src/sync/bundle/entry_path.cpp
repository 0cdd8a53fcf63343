#include "sync/bundle/entry_path.hpp"

#include "base/text/split.hpp"

namespace orvex::bundle {

bool is_hostile_entry_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return true;
  // A NUL would cut the name short at the system call and write some other file.
  if (path.find('\0') != std::string_view::npos) return true;
  for (const std::string_view segment : text::split(path, '/')) {
    if (segment.empty() || segment == "." || segment == "..") return true;
  }
  return false;
}

}  // namespace orvex::bundle
