/*
 * Keeps the floor in a small text file; raising it reads the old value, picks the greatest of
 * three and writes only when the text changes.
 */
#include "app/update/version_floor.hpp"

#include <mutex>

#include "app/update/version_rules.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/text_file.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::update {

namespace {

// Created on first use, which the language makes thread-safe. It is not recursive:
// `read_version_floor` takes no lock, so it can be called while this one is held.
std::mutex& floor_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::optional<std::string> read_version_floor(const platform::DataDir& data_dir) {
  if (!data_dir) return std::nullopt;
  auto text = platform::read_text_file(*data_dir / kVersionFloorFileName);
  if (!text) return std::nullopt;
  const std::string_view floor = text::trim_unicode_whitespace(*text);
  if (floor.empty()) return std::nullopt;
  return std::string(floor);
}

void raise_version_floor(const platform::DataDir& data_dir, std::string_view first, std::string_view second) {
  const std::lock_guard lock(floor_mutex());
  const std::optional<std::string> floor = read_version_floor(data_dir);
  const std::string candidate = max_version(first, max_version(second, floor.value_or("")));
  // Both inputs blank and no stored floor: there is nothing to record.
  if (candidate.empty()) return;
  if (floor && *floor == candidate) return;
  if (!data_dir) return;
  // A failed write keeps the old floor; the next check tries again.
  (void)platform::write_file_atomically(*data_dir / kVersionFloorFileName, candidate, {.create_parent = true});
}

}  // namespace orvex::update
