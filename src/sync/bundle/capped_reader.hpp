// A reader that hands out at most a fixed number of bytes of the stream below it and then fails,
// so that a small archive cannot decompress into an unbounded amount of work and disk.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/archive/byte_reader.hpp"

namespace orvex::bundle {

inline constexpr std::string_view kBudgetSpentText =
    "bundle: cap de décompression atteint (archive anormalement grosse)";

class CappedReader final : public archive::ByteReader {
 public:
  CappedReader(archive::ByteReader& inner, std::uint64_t budget) : inner_(&inner), remaining_(budget) {}

  // Fails once the budget is spent, even where the stream would have ended right there.
  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override;

  std::uint64_t remaining() const { return remaining_; }

 private:
  archive::ByteReader* inner_;
  std::uint64_t remaining_;
};

}  // namespace orvex::bundle
