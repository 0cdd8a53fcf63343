/*
 * Walks a tar stream forwards in 512-byte blocks and yields one entry at a time, its data read
 * through the same source. next_entry discards what the caller left of the previous entry, then
 * loops over headers, gathering long names and pax records until it meets a header it returns. It
 * leaves the entry's data length and padding in two counters: the data reader counts down the
 * first, and the following next_entry uses up both. An entry's data must therefore be read before
 * the next call.
 */
#include "base/archive/tar_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "base/error/failure.hpp"
#include "base/error/try.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"

namespace orvex::archive {

namespace {

constexpr std::size_t kNameOffset = 0, kNameLength = 100;
constexpr std::size_t kModeOffset = 100, kModeLength = 8;
constexpr std::size_t kLinkNameOffset = 157, kLinkNameLength = 100;
constexpr std::size_t kSizeOffset = 124, kSizeLength = 12;
constexpr std::size_t kChecksumOffset = 148, kChecksumLength = 8;
constexpr std::size_t kTypeOffset = 156;
constexpr std::size_t kMagicOffset = 257;
constexpr std::size_t kPrefixOffset = 345, kPrefixLength = 155;
// Old GNU sparse header: "more sparse blocks follow" flag, and the same flag in each extension block.
constexpr std::size_t kGnuSparseExtendedOffset = 482;
constexpr std::size_t kSparseBlockExtendedOffset = 504;

// The reader's own failure texts.
constexpr std::string_view kEndOfArchive = "unexpected end of archive";
constexpr std::string_view kEndInsideHeader = "unexpected end of archive inside a header";
constexpr std::string_view kMalformedPax = "malformed pax header";
constexpr std::string_view kMalformedPaxSize = "malformed pax size";

using error::failure;
using text::is_ascii_octal_digit;

std::unexpected<std::string> too_large(std::string_view what) {
  return std::unexpected(fmt::format("{} too large in tar header", what));
}

// The view points into the block, so it must not be used once the block is refilled or gone.
std::string_view field(const std::array<std::byte, kTarBlock>& block, std::size_t offset, std::size_t length) {
  return {reinterpret_cast<const char*>(block.data()) + offset, length};
}

// Up to the first NUL.
std::string c_text(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

// Octal digits between optional spaces and NULs, or GNU base-256 when the high bit is set.
std::expected<std::uint64_t, std::string> parse_number(std::string_view text, std::string_view what) {
  // The text must not be empty; the header fields passed here are 8 or 12 bytes wide.
  const auto first = static_cast<unsigned char>(text.front());
  if (first & 0x80) {
    if (first == 0xff) return std::unexpected(fmt::format("negative {} in tar header", what));
    std::uint64_t value = first & 0x7f;
    // Big-endian: the low seven bits of the first byte lead, then each byte adds eight. After
    // 0x80, a 12-byte field still has 88 bits, so a value can outgrow 64 bits and is refused
    // before the shift would drop its top bits.
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (value > (std::numeric_limits<std::uint64_t>::max() >> 8)) {
        return too_large(what);
      }
      value = (value << 8) | static_cast<unsigned char>(text[i]);
    }
    return value;
  }
  std::size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  std::size_t end = begin;
  while (end < text.size() && is_ascii_octal_digit(text[end])) ++end;
  // Once the digits stop, only spaces and NULs may follow: "644 \0" reads as octal 644, which is
  // 420, while "64 4" is invalid.
  for (std::size_t i = end; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\0') return std::unexpected(fmt::format("invalid {} in tar header", what));
  }
  if (end == begin) {
    // An all-blank field counts as 0, as writers of old archives left it.
    return std::uint64_t{0};
  }
  std::uint64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    // Twelve octal digits need just 36 bits, so this bound matters only if a wider field is ever
    // passed.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 3)) {
      return too_large(what);
    }
    value = (value << 3) | static_cast<std::uint64_t>(text[i] - '0');
  }
  return value;
}

bool all_zero(const std::array<std::byte, kTarBlock>& block) {
  return std::all_of(block.begin(), block.end(), [](std::byte b) { return b == std::byte{0}; });
}

bool checksum_matches(const std::array<std::byte, kTarBlock>& block, std::uint64_t stored) {
  std::uint64_t unsigned_sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) {
    // The checksum field counts as eight spaces, because the writer sums the header before the
    // checksum is filled in.
    const bool in_field = i >= kChecksumOffset && i < kChecksumOffset + kChecksumLength;
    const auto byte = in_field ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(block[i]);
    unsigned_sum += byte;
    // The sums differ only for bytes from 0x80 up: 0xE9 adds 233 to one and -23 to the other.
    signed_sum += static_cast<signed char>(byte);
  }
  // Some old writers summed signed bytes.
  return stored == unsigned_sum || static_cast<std::int64_t>(stored) == signed_sum;
}

// The outer modulo turns a full block into none: size 1000 gives 24, while 512 and 0 give 0.
std::uint64_t padding_of(std::uint64_t size) { return (kTarBlock - size % kTarBlock) % kTarBlock; }

struct PaxOverrides {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
};

// Records of the form "<length> <key>=<value>\n", the length counting the whole record.
std::expected<PaxOverrides, std::string> parse_pax(std::string_view records) {
  PaxOverrides out;
  while (!records.empty()) {
    const auto space = records.find(' ');
    if (space == std::string_view::npos || space == 0) return failure(kMalformedPax);
    const auto length = text::parse_decimal(records.substr(0, space), records.size());
    // In "12 path=abc\n" the space is at 2 and the length is 12, so the record is the 8 bytes from
    // offset 3. A length that ends at or before the space would make the subtraction below wrap
    // around.
    if (!length || *length <= space + 1 || records[*length - 1] != '\n') return failure(kMalformedPax);
    const std::string_view record = records.substr(space + 1, *length - space - 2);
    records.remove_prefix(*length);
    const auto equals = record.find('=');
    if (equals == std::string_view::npos) return failure(kMalformedPax);
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    // Other keys are passed over, and a repeated key keeps its last value.
    if (key == "path") {
      out.path = std::string(value);
    } else if (key == "size") {
      out.size = text::parse_decimal(value);
      if (!out.size) return failure(kMalformedPaxSize);
    }
  }
  return out;
}

}  // namespace

// The source is not owned and must outlive the reader. data_ keeps this object's address, so the
// reader must stay where it was built.
TarReader::TarReader(ByteReader& source) : source_(&source), data_(*this) {}

// Reads at most what is left of the entry, so a large buffer never runs into the padding or the
// next header. A result of 0 means the end of the entry only when the buffer is not empty.
std::expected<std::size_t, std::string> TarReader::EntryData::read(std::span<std::byte> buffer) {
  TarReader& r = *owner_;
  if (r.remaining_ == 0 || buffer.empty()) return 0;
  const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(r.remaining_, buffer.size()));
  const std::size_t n = ORVEX_TRY(r.source_->read(buffer.first(limit)));
  if (n == 0) return failure(kEndOfArchive);
  r.remaining_ -= n;
  return n;
}

// Moves forward by reading into a scratch buffer and dropping the bytes. A source that ends early
// is an error here, even when only padding is missing.
std::expected<void, std::string> TarReader::skip(std::uint64_t bytes) {
  std::array<std::byte, 8 * 1024> scratch;
  while (bytes > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, scratch.size()));
    const std::size_t n = ORVEX_TRY(source_->read(std::span(scratch).first(want)));
    if (n == 0) return failure(kEndOfArchive);
    bytes -= n;
  }
  return {};
}

// Between 1 and 511 bytes is a cut header and fails; only zero bytes count as a clean end.
std::expected<bool, std::string> TarReader::read_block(Block& block) {
  const std::size_t n = ORVEX_TRY(read_fully(*source_, block));
  if (n == 0) return false;
  if (n < kTarBlock) return failure(kEndInsideHeader);
  return true;
}

std::expected<std::string, std::string> TarReader::read_metadata(std::uint64_t size) {
  // Checked before the string is allocated, since the size comes straight from the header. Exactly
  // 1 MiB still passes.
  if (size > kTarMetadataLimit) return std::unexpected(fmt::format("tar metadata entry of {} bytes refused", size));
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t n = ORVEX_TRY(read_fully(*source_, std::as_writable_bytes(std::span(text))));
  if (n < text.size()) return failure(kEndOfArchive);
  ORVEX_TRY(skip(padding_of(size)));
  return text;
}

// Both counters are cleared before anything can fail, so data() yields nothing unless a new entry
// is returned.
std::expected<std::optional<TarEntry>, std::string> TarReader::next_entry() {
  if (ended_) return std::nullopt;
  // Two steps: a size near 2^64 plus its padding would not fit in one count.
  const std::uint64_t rest = std::exchange(remaining_, 0);
  const std::uint64_t padding = std::exchange(padding_, 0);
  ORVEX_TRY(skip(rest));
  ORVEX_TRY(skip(padding));

  // Kept per call, so the overrides reach the one entry returned and never a later one.
  std::optional<std::string> long_name;
  PaxOverrides pax;
  Block block;
  for (;;) {
    const bool got = ORVEX_TRY(read_block(block));
    if (!got || all_zero(block)) {
      ended_ = true;
      return std::nullopt;
    }
    const std::uint64_t checksum = ORVEX_TRY(parse_number(field(block, kChecksumOffset, kChecksumLength), "checksum"));
    if (!checksum_matches(block, checksum)) return failure("archive header checksum mismatch");
    const std::uint64_t size = ORVEX_TRY(parse_number(field(block, kSizeOffset, kSizeLength), "size"));

    const auto flag = static_cast<std::uint8_t>(block[kTypeOffset]);
    const TarEntryType type = tar_entry_type(flag);
    if (type == TarEntryType::GNULongName || type == TarEntryType::GNULongLink) {
      const std::string text = ORVEX_TRY(read_metadata(size));
      // A long link name is read to get past its blocks but not kept; link_target comes from the
      // header field.
      if (type == TarEntryType::GNULongName) long_name = c_text(text);
      continue;
    }
    if (type == TarEntryType::XHeader) {
      const std::string text = ORVEX_TRY(read_metadata(size));
      PaxOverrides parsed = ORVEX_TRY(parse_pax(text));
      // Merged field by field, so a second pax header that sets only the size leaves an earlier
      // path in place.
      if (parsed.path) pax.path = std::move(parsed.path);
      if (parsed.size) pax.size = parsed.size;
      continue;
    }

    TarEntry entry;
    entry.type = type;
    entry.type_flag = flag;
    // The pax size must win: eleven octal digits stop just below 8 GiB, and the counters below
    // depend on the true length.
    entry.size = pax.size.value_or(size);
    // A bad mode does not fail the entry. Octal 100644 also leaves it unset, as its file type bits
    // put it above 07777.
    if (auto mode = parse_number(field(block, kModeOffset, kModeLength), "mode"); mode && *mode <= 07777) {
      entry.mode = static_cast<std::uint32_t>(*mode);
    }
    entry.link_target = c_text(field(block, kLinkNameOffset, kLinkNameLength));
    // A pax path goes before a GNU long name, and either one replaces both the name and prefix
    // fields.
    if (pax.path) {
      entry.path = std::move(*pax.path);
    } else if (long_name) {
      entry.path = std::move(*long_name);
    } else {
      entry.path = c_text(field(block, kNameOffset, kNameLength));
      // POSIX ustar keeps a leading part of long paths in the prefix field; GNU uses it otherwise.
      if (field(block, kMagicOffset, 6) == std::string_view("ustar\0", 6)) {
        const std::string prefix = c_text(field(block, kPrefixOffset, kPrefixLength));
        if (!prefix.empty()) entry.path = prefix + "/" + entry.path;
      }
    }
    if (type == TarEntryType::GNUSparse && block[kGnuSparseExtendedOffset] != std::byte{0}) {
      // The sparse map goes on in extension blocks before the data.
      Block extension;
      // The header's flag promises at least one extension block, and each block's own flag tells
      // whether another follows. Stopping early would hand map blocks out as file data.
      do {
        const bool more = ORVEX_TRY(read_block(extension));
        if (!more) return failure(kEndInsideHeader);
      } while (extension[kSparseBlockExtendedOffset] != std::byte{0});
    }
    // Set last, when the source stands at the first data byte.
    remaining_ = entry.size;
    padding_ = padding_of(entry.size);
    return entry;
  }
}

}  // namespace orvex::archive
