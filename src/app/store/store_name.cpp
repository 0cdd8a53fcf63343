/*
 * Checks that a store name is a bare file name and answers a refusal that quotes the name.
 */
#include "app/store/store_name.hpp"

#include <fmt/format.h>

#include "base/json/writer.hpp"

namespace orvex::store {

std::expected<void, std::string> check_store_name(std::string_view name) {
  // The length 3 keeps the NUL in the set; without it the view would end after the backslash.
  const bool refused = name.empty() || name == "." || name == ".." ||
                       name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  if (!refused) return {};
  std::string quoted;
  json::append_quoted(quoted, name);
  return std::unexpected(
      fmt::format("store path refused: {} (only a file name inside the application data folder is allowed)", quoted));
}

}  // namespace orvex::store
