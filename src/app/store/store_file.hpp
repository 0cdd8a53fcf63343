// The store file on disk: one JSON object, read whole and replaced whole.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace orvex::store {

struct StoreFileError {
  std::string text;
  // Damaged at rest (not JSON, not an object, a folder or a link in the file's place), rather than
  // unreadable for now: such a file never reads again.
  bool damaged = false;
};

// The object held by `file`; a missing file is the empty object. A file that cannot be read, is
// not JSON or holds anything but an object is an error, so that it is never taken for empty. A link
// in the file's place is not followed.
std::expected<json::Object, StoreFileError> read_store_file(const std::filesystem::path& file);

// Replaces `file` with `bytes`: a new file of mode 0600 written beside it under a temporary name,
// flushed to disk and renamed over it, so a reader sees the old content or the new, never a mix.
// Creates the parent folder when missing. The temporary file is removed on every failure.
std::expected<void, std::string> write_private_file_atomically(const std::filesystem::path& file,
                                                               std::string_view bytes);

}  // namespace orvex::store
