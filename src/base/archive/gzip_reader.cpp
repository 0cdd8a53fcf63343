/*
 * Pulls compressed bytes from the source into an input buffer and inflates them straight into the
 * caller's buffer. A failure, even one in the constructor, is kept in error_, which read checks
 * first. Reads return as soon as some bytes are produced, so short counts are normal.
 */
#include "base/archive/gzip_reader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <limits>

namespace orvex::archive {

GzipReader::Inflater::~Inflater() {
  if (live) inflateEnd(&stream);
}

GzipReader::GzipReader(ByteReader& source, std::size_t input_buffer)
    : source_(&source), inflater_(std::make_unique<Inflater>()), input_(std::max<std::size_t>(input_buffer, 1)) {
  // 16 + window bits: gzip framing only, with its CRC and length check.
  inflater_->live = inflateInit2(&inflater_->stream, 16 + MAX_WBITS) == Z_OK;
  if (!inflater_->live) error_ = "gzip: decoder unavailable";
}

bool GzipReader::refill() {
  // zlib's next_in points into input_, so the buffer must not be overwritten while unread bytes
  // remain.
  if (inflater_->stream.avail_in > 0 || source_done_) return true;
  auto n = source_->read(std::as_writable_bytes(std::span(input_)));
  if (!n) {
    error_ = std::move(n.error());
    return false;
  }
  if (*n == 0) source_done_ = true;
  inflater_->stream.next_in = input_.data();
  inflater_->stream.avail_in = static_cast<uInt>(*n);
  return true;
}

std::expected<std::size_t, std::string> GzipReader::read(std::span<std::byte> buffer) {
  if (!error_.empty()) return std::unexpected(error_);
  if (finished_ || buffer.empty()) return 0;

  // zlib counts in uInt; a larger buffer is filled only in part by one call.
  const std::size_t want = std::min<std::size_t>(buffer.size(), std::numeric_limits<uInt>::max());
  z_stream& s = inflater_->stream;
  s.next_out = reinterpret_cast<Bytef*>(buffer.data());
  s.avail_out = static_cast<uInt>(want);
  for (;;) {
    if (!refill()) return std::unexpected(error_);
    const int rc = inflate(&s, Z_NO_FLUSH);
    const std::size_t produced = want - s.avail_out;
    if (rc == Z_STREAM_END) {
      // Another member may follow; anything else after the end is not ours to read.
      if (!refill()) return std::unexpected(error_);
      // 0x1f is the first byte of a gzip header; the next inflate call checks the rest.
      if (s.avail_in > 0 && s.next_in[0] == 0x1f) {
        inflateReset(&s);
      } else {
        finished_ = true;
        return produced;
      }
      // An empty member produces nothing, and returning 0 would signal the end of the data, so
      // decoding goes on with the next member.
      if (produced > 0) return produced;
      continue;
    }
    // Z_BUF_ERROR only says that no progress was possible; it becomes an error once the source has
    // ended as well.
    if (rc == Z_OK || rc == Z_BUF_ERROR) {
      if (produced > 0) return produced;
      if (s.avail_in == 0 && source_done_) {
        error_ = "gzip: unexpected end of stream";
        return std::unexpected(error_);
      }
      continue;
    }
    error_ = fmt::format("gzip: {}", s.msg ? s.msg : "corrupt stream");
    return std::unexpected(error_);
  }
}

}  // namespace orvex::archive
