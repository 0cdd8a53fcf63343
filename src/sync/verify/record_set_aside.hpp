// An install record that cannot be read, moved out of the way of a sync or a repair: they then go
// on as over an install without one (every file checked by its digest) and write a new record at
// their end, instead of failing on it at every run.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/platform/clock.hpp"

namespace orvex::verify {

// Sets the record aside (platform::set_aside: a link moved itself, a folder whole) when it is there
// and does not read, with a WARN naming both paths. Answers where it went; none when there was no
// record or it read. The error is the rename's.
std::expected<std::optional<std::filesystem::path>, std::string> set_aside_unreadable_record(
    const std::filesystem::path& install_root, const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::verify
