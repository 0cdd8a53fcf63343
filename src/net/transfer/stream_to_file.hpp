// One streamed GET into one file, as every download of the launcher makes it: the caller's guard on
// the first URL and every redirect hop, a cap on the announced and on the streamed length, the body
// written as it arrives (at an offset, for a range of a file that other requests fill too), a
// progress count after every write, and the file removed when anything fails. The caller keeps its
// own client (user agent, time-outs, redirect rule) and its own texts: a failure says what went
// wrong, not how to word it.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "base/hashing/sha256_stream.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_error.hpp"
#include "net/http/http_headers.hpp"
#include "net/http/http_request.hpp"

namespace orvex::transfer {

// The head's Content-Length when it is a plain decimal number, else none.
std::optional<std::uint64_t> content_length(const http::HttpResponseHead& head);

struct StreamOptions {
  http::UrlGuard guard;      // empty: the client's own redirect rule alone
  std::stop_token stop;      // ends the request (kind `aborted`)
  http::HttpHeaders headers; // e.g. a Range
  // More bytes than this, announced or received, end the download; the piece that goes past it is
  // never written.
  std::optional<std::uint64_t> cap;
  // A lower cap for a body whose head announces no length (the size a record gives the file).
  std::optional<std::uint64_t> unannounced_cap;
  // Where the first body byte goes. A range of a shared file is neither truncated nor removed here:
  // the file belongs to the caller, which removes it once every range has ended.
  std::uint64_t offset = 0;
  bool shared_file = false;
  bool private_file = false;  // mode 0600, never through a link; else 0644
  bool make_parent = false;   // the file's folder is made once the head is accepted
  // The folder `file` is taken in, as openat and unlinkat take it: the descriptor of a folder the
  // caller holds open, and `file` its name there, so that no call walks the whole path again (not
  // with make_parent, which makes the folder of `file` as a path).
  int folder = AT_FDCWD;
  bool sync = false;          // fsync before the close
  std::size_t write_block = 0;  // bytes gathered per write; 0: every piece as it arrives
  // Where they are gathered: a buffer the caller keeps from one download to the next (else one of
  // this download's own).
  std::string* block = nullptr;
  // Fed every byte once it is written, in the order written: for a download that writes its whole
  // file from the first byte, the file's digest without reading it back. The caller starts it.
  hashing::Sha256Stream* digest = nullptr;
  // Runs first on the head; a text refuses the answer before anything is made.
  std::function<std::optional<std::string>(const http::HttpResponseHead&)> check_head;
  // Added to after every write; several ranges of one file share it.
  std::atomic<std::uint64_t>* counter = nullptr;
  // After every write, with the counter's value (or this download's own count); a text ends it.
  std::function<std::optional<std::string>(std::uint64_t total)> on_written;
};

struct StreamFailure {
  enum class Kind {
    refused,    // check_head or on_written said no: `text`
    too_large,  // past a cap: `announced` when the head said so, else `received` with the piece that went past it
    folder,     // the parent folder: `os_error`
    open,       // the file: `os_error`
    write,      // `os_error`
    flush,      // fsync or close: `os_error`
    transport,  // the request itself: `transport`, and whether a head had come
  };
  Kind kind = Kind::transport;
  std::string text;
  std::optional<std::uint64_t> announced;
  std::uint64_t received = 0;
  std::error_code os_error;
  http::HttpError transport;
  bool head_seen = false;
};

struct StreamDone {
  std::uint64_t written = 0;
  std::optional<std::uint64_t> announced;
};

std::expected<StreamDone, StreamFailure> stream_to_file(const http::HttpClient& client, const std::string& url,
                                                        const std::filesystem::path& file,
                                                        const StreamOptions& options);

}  // namespace orvex::transfer
