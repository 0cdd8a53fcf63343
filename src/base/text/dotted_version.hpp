// Dotted version texts ("2.0.10"): unsigned decimal parts between dots, read up to the first "+" or
// "-", since build and pre-release suffixes take no part in the order. Whether to trim first and
// what an unreadable text means are each reader's own.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvex::text {

// "2.1.0-beta+7" -> {2, 1, 0}; none when a part is empty, holds anything but digits or is above
// 2^64 - 1: "", "v2", " 2", "2..1", "2.", "-rc1" and "+1" do not parse.
std::optional<std::vector<std::uint64_t>> parse_dotted_version(std::string_view text);

// Position by position, a missing part counting as 0: {1, 2} equals {1, 2, 0}, {1, 10} is above {1, 9}.
std::strong_ordering compare_dotted_versions(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b);

}  // namespace orvex::text
