// Replacing a file's whole content so that a reader sees either the old bytes or the new ones: a
// new file written beside it under a temporary name, flushed to disk, renamed over it, and the
// folder's entry flushed too. Every file the launcher owns is written this way.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::platform {

struct AtomicWriteOptions {
  // The new file's mode, set exactly (whatever the umask) from its first byte.
  mode_t mode = 0644;
  // Creates the parent folder (and its parents) when missing.
  bool create_parent = false;
  // A fixed temporary name, for the files whose temporary is part of their format, instead of one
  // of our own (temporary_name_beside). A leftover there, from a write that was cut short, is
  // removed first; the new temporary is still created new.
  std::optional<std::filesystem::path> temporary;
  // Runs on the complete, flushed temporary just before the rename: an access rule the mode cannot
  // express is then in place before the file can be opened under its name.
  std::function<void(const std::filesystem::path& temporary)> before_rename;
};

// The step that failed, for the files whose messages name it.
enum class AtomicWriteStep {
  create_parent,  // the parent folder could not be made
  write,          // the temporary could not be created, written, flushed or closed
  rename,         // the rename over the file was refused
};

struct AtomicWriteFailure {
  AtomicWriteStep step = AtomicWriteStep::write;
  std::string text;  // the operating system's text
};

// The temporary file is removed on every failure, and the old file is then untouched. A name
// holding a NUL is refused as an invalid argument, nothing written.
std::expected<void, AtomicWriteFailure> write_file_atomically_by_step(const std::filesystem::path& file,
                                                                      std::string_view bytes,
                                                                      AtomicWriteOptions options = {});

// The same, the error being the operating system's text alone.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                                                       AtomicWriteOptions options = {});

// Flushes a folder's entries to disk, so that a rename or a new name in it survives a power cut; the
// error is the operating system's text.
std::expected<void, std::string> sync_directory(const std::filesystem::path& dir);

// The temporary name used beside `file`: pid and a counter, so that two processes, or two writes
// of one process, never share one.
std::filesystem::path temporary_name_beside(const std::filesystem::path& file);

}  // namespace orvex::platform
