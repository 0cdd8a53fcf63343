/*
 * Keeps header fields as name and value pairs in the order they were added, and finds them by a
 * linear scan. Adding never merges or replaces, so a repeated name stays as separate fields.
 */
#include "net/http/http_headers.hpp"

#include <algorithm>

#include "base/text/ascii.hpp"

namespace orvex::http {

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::continue_last(std::string_view more) {
  // With no field there is nothing to continue, and back() on an empty vector is undefined.
  if (fields_.empty()) return;
  fields_.back().second += ' ';
  fields_.back().second += more;
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return text::equals_ascii_ignore_case(f.first, name); });
}

std::optional<std::string_view> HttpHeaders::get(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    // The view points into the stored value, so changing the fields can leave it dangling.
    if (text::equals_ascii_ignore_case(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::vector<std::string_view> HttpHeaders::get_all(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& [n, v] : fields_) {
    if (text::equals_ascii_ignore_case(n, name)) out.emplace_back(v);
  }
  return out;
}

}  // namespace orvex::http
