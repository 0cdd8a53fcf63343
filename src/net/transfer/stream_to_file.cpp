/*
 * Streams one GET into a file through a sink whose callbacks the HTTP client drives: the head is
 * checked and the file opened, then the body pieces are counted, capped and written, and finish()
 * settles the result once the request has returned. A step that fails stores its reason in
 * failure_ and returns false to the client; finish() prefers that reason to the client's own
 * error. received_ counts bytes that arrived and written_ those handed to the file, so they differ
 * while a block is being gathered.
 */
#include "net/transfer/stream_to_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "base/platform/fd_write.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/decimal.hpp"

namespace orvex::transfer {

namespace fs = std::filesystem;

std::optional<std::uint64_t> content_length(const http::HttpResponseHead& head) {
  auto value = head.headers.get("Content-Length");
  if (!value) return std::nullopt;
  return text::parse_decimal(*value);
}

namespace {

// Must be read right after the failing call, as a later one may change errno.
std::error_code last_os_error() { return {errno, std::system_category()}; }

// The state of one download between the client's callbacks.
class FileSink {
 public:
  FileSink(const fs::path& file, const StreamOptions& options)
      : file_(file), options_(options), pending_(options.block != nullptr ? *options.block : own_block_) {
    // A caller's block can still hold bytes of a download that failed before they were written;
    // they must not reach this file.
    pending_.clear();
  }

  bool on_head(const http::HttpResponseHead& head) {
    head_seen_ = true;
    if (options_.check_head) {
      if (auto refusal = options_.check_head(head)) return fail({.kind = Kind::refused, .text = std::move(*refusal)});
    }
    announced_ = content_length(head);
    if (announced_ && options_.cap && *announced_ > *options_.cap) {
      return fail({.kind = Kind::too_large, .announced = announced_});
    }
    // The checks above come before the open, which may truncate, so a refused head leaves an
    // existing file as it was.
    if (options_.make_parent) {
      std::error_code ec;
      fs::create_directories(file_.parent_path(), ec);
      if (ec) return fail({.kind = Kind::folder, .os_error = ec});
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // Other ranges may already have written to a shared file, and truncating it would lose their
    // bytes.
    if (!options_.shared_file) flags |= O_TRUNC;
    if (options_.private_file) flags |= O_NOFOLLOW;
    fd_.reset(::openat(options_.folder, file_.c_str(), flags, options_.private_file ? 0600 : 0644));
    if (!fd_) return fail({.kind = Kind::open, .os_error = last_os_error()});
    created_ = true;
    return true;
  }

  bool on_chunk(std::string_view piece) {
    // Counted before the check: with a cap of 100 and 90 bytes in, a piece of 20 makes 110 and is
    // refused whole.
    received_ += piece.size();
    if (past_cap()) return fail({.kind = Kind::too_large, .received = received_});
    if (options_.write_block == 0) return write(piece);
    // Pieces of a few KiB are gathered into blocks, which spares a system call and a progress
    // report per piece.
    if (pending_.empty()) pending_.reserve(options_.write_block);
    pending_.append(piece);
    if (pending_.size() < options_.write_block) return true;
    return write_pending();
  }

  // After the request: what arrived is on disk, then the verdict; a failed download leaves no file.
  std::expected<StreamDone, StreamFailure> finish(std::expected<http::HttpResponseHead, http::HttpError> head) {
    // A last block shorter than write_block is still waiting here. It is written even after a
    // transport error, and a failure of that write is then the one reported.
    if (!failure_ && fd_) (void)write_pending();
    if (!failure_ && !head) {
      failure_ = StreamFailure{.kind = Kind::transport, .transport = std::move(head.error()), .head_seen = head_seen_};
    }
    if (!failure_ && fd_) {
      // close can report a write error that came late, hence its check; release() gives the
      // descriptor up first, so that fd_ does not close it again.
      if (options_.sync && ::fsync(fd_.get()) != 0) {
        failure_ = StreamFailure{.kind = Kind::flush, .os_error = last_os_error()};
      } else if (::close(fd_.release()) != 0) {
        failure_ = StreamFailure{.kind = Kind::flush, .os_error = last_os_error()};
      }
    }
    if (failure_) {
      fd_.reset();
      if (created_ && !options_.shared_file) (void)::unlinkat(options_.folder, file_.c_str(), 0);
      return std::unexpected(std::move(*failure_));
    }
    return StreamDone{.written = written_, .announced = announced_};
  }

 private:
  using Kind = StreamFailure::Kind;

  bool past_cap() const {
    if (options_.cap && received_ > *options_.cap) return true;
    return !announced_ && options_.unannounced_cap && received_ > *options_.unannounced_cap;
  }

  bool fail(StreamFailure failure) {
    failure_ = std::move(failure);
    return false;
  }

  bool write_pending() {
    if (pending_.empty()) return true;
    const bool ok = write(pending_);
    pending_.clear();
    return ok;
  }

  bool write(std::string_view bytes) {
    // written_ grows only after a successful write, so it also gives the position: with offset
    // 1000 and 4096 bytes written, the next block goes to 5096.
    if (int error = platform::write_all_at(fd_.get(), bytes, options_.offset + written_); error != 0) {
      return fail({.kind = Kind::write, .os_error = {error, std::system_category()}});
    }
    if (options_.digest != nullptr) options_.digest->update(bytes);
    written_ += bytes.size();
    std::uint64_t total = written_;
    // fetch_add returns the value before the addition; adding the size gives the total as of this
    // write, even while other ranges add theirs.
    if (options_.counter != nullptr) total = options_.counter->fetch_add(bytes.size()) + bytes.size();
    if (options_.on_written) {
      if (auto stop = options_.on_written(total)) return fail({.kind = Kind::refused, .text = std::move(*stop)});
    }
    return true;
  }

  const fs::path& file_;
  const StreamOptions& options_;
  platform::UniqueFd fd_;
  std::optional<StreamFailure> failure_;
  std::optional<std::uint64_t> announced_;
  std::string own_block_;
  std::string& pending_;
  std::uint64_t received_ = 0;
  std::uint64_t written_ = 0;
  bool head_seen_ = false;
  bool created_ = false;
};

}  // namespace

std::expected<StreamDone, StreamFailure> stream_to_file(const http::HttpClient& client, const std::string& url,
                                                        const fs::path& file, const StreamOptions& options) {
  http::HttpRequest request;
  request.url = url;
  request.headers = options.headers;
  request.guard = options.guard;
  request.stop = options.stop;
  FileSink sink(file, options);
  auto head = client.stream(request, {.on_head = [&](const http::HttpResponseHead& h) { return sink.on_head(h); },
                                      .on_chunk = [&](std::string_view piece) { return sink.on_chunk(piece); }});
  return sink.finish(std::move(head));
}

}  // namespace orvex::transfer
