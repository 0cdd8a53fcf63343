#include "sync/bundle/entry_path.hpp"

namespace orvex::bundle {

bool is_hostile_entry_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return true;
  // A NUL would cut the name short at the system call and write some other file.
  if (path.find('\0') != std::string_view::npos) return true;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

}  // namespace orvex::bundle
