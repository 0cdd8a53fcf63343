// The anti-rollback floor: the highest launcher version known to have run on this machine, kept
// as bare text (no line end) in `.version-floor` of the data folder. It only ever grows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/platform/dirs.hpp"

namespace orvex::update {

inline constexpr std::string_view kVersionFloorFileName = ".version-floor";

// The trimmed content; none when the folder or the file cannot be had, or it holds only blanks.
std::optional<std::string> read_version_floor(const platform::DataDir& data_dir);

// Raises the floor to the greatest of the stored floor, `first` and `second` (max_version, first
// winning unordered pairs). Never fails: a folder or write failure leaves the file as it was.
// The whole read-compare-write runs under one lock and the file is replaced by an atomic rename,
// so racing raisers end at the greatest candidate and a crash never leaves a truncated floor.
void raise_version_floor(const platform::DataDir& data_dir, std::string_view first, std::string_view second);

}  // namespace orvex::update
