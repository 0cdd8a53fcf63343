// Response or request header fields, in the order received, looked up without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::http {

class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

  void add(std::string name, std::string value);
  void clear() { fields_.clear(); }
  // A folded continuation line: appended to the last field's value after one space.
  void continue_last(std::string_view more);
  // Drops every field of that name.
  void remove(std::string_view name);

  // The first field of that name; a repeated field keeps its other values in `get_all`.
  std::optional<std::string_view> get(std::string_view name) const;
  std::vector<std::string_view> get_all(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<Field> fields_;
};

}  // namespace orvex::http
