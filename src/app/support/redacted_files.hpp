// The only two ways a file enters a support report's staging folder: copied line by line through
// the redaction, or written whole after it. Staged files are created with mode 0600.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/platform/env.hpp"

namespace orvex::support {

// Bytes of a source read at most; the rest is neither read nor reported.
inline constexpr std::uint64_t kCopyReadCap = 52'428'800;

// "Ecriture {path}: {error}", the error as the operating system words it.
std::string format_write_error(const std::filesystem::path& path, int error_number);

// Each line (up to and including LF, within the first kCopyReadCap bytes) decoded as lossy UTF-8,
// redacted and written back with its own line end. Fails with "Lecture {}: {}" (no destination
// made when the source cannot be opened) or "Ecriture {}: {}"; a copy that fails midway keeps
// the lines written so far.
std::expected<void, std::string> copy_file_redacted(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination,
                                                    std::span<const std::filesystem::path> roots,
                                                    const platform::EnvLookup& env = platform::process_env());

// The whole text redacted, then written (created or truncated). Fails with "Ecriture {}: {}".
std::expected<void, std::string> write_redacted_text(const std::filesystem::path& destination, std::string_view text,
                                                     std::span<const std::filesystem::path> roots,
                                                     const platform::EnvLookup& env = platform::process_env());

}  // namespace orvex::support
