/*
 * Two routes into the staging folder share one filter and one error wording. A copy cuts its
 * source into lines across 8 KiB reads, removes each line end, redacts the rest and queues both in
 * a BufferedWriter; a ready-made text is redacted whole and written in one go. The copy loop must
 * flush the writer itself before it returns, because destroying the writer drops what it still
 * holds.
 */
#include "app/support/redacted_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>

#include "app/support/redact_text.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/path_text.hpp"
#include "base/text/utf8.hpp"

namespace orvex::support {

namespace {

constexpr std::size_t kBufferSize = 8 * 1024;

std::string read_error(const std::filesystem::path& path, int error_number) {
  return fmt::format("Lecture {}: {}", path.string(), platform::os_error_text(error_number));
}

platform::UniqueFd create_staged(const std::filesystem::path& path) {
  // O_TRUNC empties a file left by an earlier attempt; the 0600 mode applies only when this call
  // creates the file.
  return platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
}

// Writes through an 8 KiB buffer; the first failure is kept and every later write skipped.
class BufferedWriter {
 public:
  // The descriptor is borrowed and must stay open as long as the writer. The buffer never outgrows
  // this reservation, so appends do not reallocate.
  explicit BufferedWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  bool write(std::string_view bytes) {
    if (error_ != 0) return false;
    // With 8000 bytes held, a 300-byte write makes 8300 > 8192: the 8000 go out first and the 300
    // start a new buffer. Flushing before the direct write below keeps the bytes in order.
    if (buffer_.size() + bytes.size() > kBufferSize) {
      if (!flush()) return false;
      if (bytes.size() >= kBufferSize) {
        error_ = platform::write_all(fd_, bytes);
        return error_ == 0;
      }
    }
    buffer_.append(bytes);
    return true;
  }

  bool flush() {
    if (error_ != 0) return false;
    if (!buffer_.empty()) error_ = platform::write_all(fd_, buffer_);
    buffer_.clear();
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace

std::string format_write_error(const std::filesystem::path& path, int error_number) {
  return fmt::format("Ecriture {}: {}", path.string(), platform::os_error_text(error_number));
}

std::expected<void, std::string> copy_file_redacted(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination,
                                                    std::span<const std::filesystem::path> roots,
                                                    const platform::EnvLookup& env) {
  const platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(read_error(source, errno));
  const platform::UniqueFd out = create_staged(destination);
  if (!out) return std::unexpected(format_write_error(destination, errno));

  const RedactionScope scope = RedactionScope::read(roots, env);
  BufferedWriter writer(out.get());
  std::string decoded;
  auto put_line = [&](std::string_view line) {
    std::string_view end;
    // The line end is set aside so that the filter never sees it and CRLF survives: "abc\r\n"
    // splits into "abc" and "\r\n". The size test covers a lone "\n", which has no byte before it.
    if (!line.empty() && line.back() == '\n') {
      const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
      end = line.substr(line.size() - (crlf ? 2 : 1));
      line.remove_suffix(end.size());
    }
    std::string redacted;
    if (text::is_valid_utf8(line)) {
      redacted = redact_sensitive_text(line, scope);
    } else {
      decoded = text::lossy_utf8(line);
      redacted = redact_sensitive_text(decoded, scope);
    }
    return writer.write(redacted) && writer.write(end);
  };

  char buffer[kBufferSize];
  std::uint64_t left = kCopyReadCap;
  std::string pending;  // the line begun in earlier blocks
  while (left > 0) {
    // Capping the request at `left` stops the last read exactly at the limit, which takes 6400
    // full blocks to reach. A short read only means more turns.
    const ssize_t got = ::read(in.get(), buffer, std::min<std::uint64_t>(sizeof buffer, left));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, since the flush below may overwrite errno. The flush result is ignored
      // because the read error is the one reported.
      const int error = errno;
      writer.flush();
      return std::unexpected(read_error(source, error));
    }
    if (got == 0) break;
    left -= static_cast<std::uint64_t>(got);
    std::string_view block(buffer, static_cast<std::size_t>(got));
    for (std::size_t nl = block.find('\n'); nl != std::string_view::npos; nl = block.find('\n')) {
      bool ok;
      if (pending.empty()) {
        ok = put_line(block.substr(0, nl + 1));
      } else {
        // A line is redacted only once it is whole, so a secret split between two reads is still
        // seen in one piece. After blocks "ab\ncd" and "ef\n", the second line goes out as
        // "cdef\n". A file without any LF gathers here up to the cap.
        pending.append(block.substr(0, nl + 1));
        ok = put_line(pending);
        pending.clear();
      }
      if (!ok) return std::unexpected(format_write_error(destination, writer.error()));
      block.remove_prefix(nl + 1);
    }
    pending.append(block);
  }
  // The last line has no LF, either because the source ends that way or because the cap cut it.
  if (!pending.empty() && !put_line(pending)) {
    return std::unexpected(format_write_error(destination, writer.error()));
  }
  if (!writer.flush()) return std::unexpected(format_write_error(destination, writer.error()));
  return {};
}

std::expected<void, std::string> write_redacted_text(const std::filesystem::path& destination, std::string_view text,
                                                     std::span<const std::filesystem::path> roots,
                                                     const platform::EnvLookup& env) {
  // Redaction comes before the open, so the destination is touched only when the final text is
  // ready.
  const std::string redacted = redact_sensitive_text(text, roots, env);
  const platform::UniqueFd out = create_staged(destination);
  if (!out) return std::unexpected(format_write_error(destination, errno));
  if (const int error = platform::write_all(out.get(), redacted); error != 0) {
    return std::unexpected(format_write_error(destination, error));
  }
  return {};
}

}  // namespace orvex::support
