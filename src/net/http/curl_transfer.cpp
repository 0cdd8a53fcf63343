#include "net/http/curl_transfer.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <exception>

#include "base/error/try.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "net/http/curl_error.hpp"

namespace orvex::http {

namespace {

// A header line without its surrounding blanks and its line end. A line never starts with a CR or LF
// unless it is the empty line that ends the head, which trims to nothing either way.
std::string_view trim(std::string_view s) { return text::trim_ascii(s, text::AsciiBlanks::line_ends); }

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the callbacks share during one perform.
struct HopState {
  CURL* easy = nullptr;
  const StreamHandler* handler = nullptr;
  bool stop_at_redirect = false;

  // The head as it comes in: built in place, handed to the caller as it is, then moved out.
  HttpResponseHead response;
  bool redirect_pending = false;
  bool head_delivered = false;
  bool aborted = false;
  bool stopped = false;
  std::stop_token stop;
  std::exception_ptr failure;  // a callback threw: rethrown once curl is out of the way

  // The head, with the URL that answered.
  const HttpResponseHead& head() {
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
      response.effective_url = url;
    }
    return response;
  }

  // False when the caller declined the head.
  bool deliver_head() {
    head_delivered = true;
    if (!handler->on_head) return true;
    return handler->on_head(head());
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  if (user == nullptr) return 0;  // no exchange: curl calls back only during one
  auto& state = *static_cast<HopState*>(user);
  const size_t total = size * count;
  std::string_view line(data, total);
  if (state.head_delivered) return total;  // trailers after the body are not part of the head

  if (line.starts_with("HTTP/")) {
    // A new head: an interim 1xx, or the final answer.
    state.response.headers.clear();
    state.redirect_pending = false;
    state.response.status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      if (auto value = text::read_decimal(code)) state.response.status = static_cast<long>(*value);
    }
    return total;
  }
  if (trim(line).empty()) {
    state.redirect_pending = state.stop_at_redirect && is_redirect_status(state.response.status) &&
                             state.response.headers.contains("Location");
    return total;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !state.response.headers.empty()) {
    // Obsolete line folding: the value goes on.
    state.response.headers.continue_last(trim(line));
    return total;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return total;
  state.response.headers.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  return total;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  if (user == nullptr) return CURL_WRITEFUNC_ERROR;
  auto& state = *static_cast<HopState*>(user);
  const size_t total = size * count;
  if (state.redirect_pending) return total;  // the body of a hop we follow ourselves
  try {
    if (!state.head_delivered && !state.deliver_head()) {
      state.aborted = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (state.handler->on_chunk && !state.handler->on_chunk(std::string_view(data, total))) {
      state.aborted = true;
      return CURL_WRITEFUNC_ERROR;
    }
  } catch (...) {
    state.failure = std::current_exception();
    state.aborted = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return total;
}

// Called by curl at least once a second, even while nothing arrives: a stop request ends the
// transfer here.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (user == nullptr) return 1;
  auto& state = *static_cast<HopState*>(user);
  if (state.stop.stop_requested()) {
    state.stopped = true;
    return 1;
  }
  return 0;
}

std::string range_text(const ByteRange& range) {
  return range.last ? fmt::format("{}-{}", range.first, *range.last) : fmt::format("{}-", range.first);
}

HttpError out_of_memory_for_headers() {
  return HttpError{HttpErrorKind::other, "out of memory building the request headers"};
}

// The caller's header fields as curl sends them, and an empty "Expect:" unless the caller set one:
// our bodies are in memory, so waiting for "100 Continue" only adds a round trip.
std::expected<CurlSlist, HttpError> request_header_list(const HttpHeaders* headers) {
  CurlSlist list;
  bool has_expect = false;
  if (headers != nullptr) {
    for (const auto& [name, value] : headers->fields()) {
      has_expect = has_expect || text::equals_ascii_ignore_case(name, "Expect");
      // "Name;" is curl's way of sending a header with an empty value.
      if (!list.append(value.empty() ? fmt::format("{};", name) : fmt::format("{}: {}", name, value))) {
        return std::unexpected(out_of_memory_for_headers());
      }
    }
  }
  if (!has_expect && !list.append("Expect:")) return std::unexpected(out_of_memory_for_headers());
  return list;
}

// Sets options one after the other and keeps the first refusal.
struct OptionSetter {
  CURL* easy = nullptr;
  CURLcode rc = CURLE_OK;

  template <typename Value>
  void operator()(CURLoption option, Value value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
  }
};

// The client's own settings, the same on every hop but for the schemes allowed.
void set_client_options(OptionSetter& set, const TransportSettings& settings, const Hop& hop) {
  const bool later_hop = hop.later_hop;
  const std::string& allowed = later_hop ? settings.redirect_protocols : settings.protocols;
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SHARE, settings.share);
  set(CURLOPT_PROTOCOLS_STR, allowed.c_str());
  set(CURLOPT_REDIR_PROTOCOLS_STR, settings.redirect_protocols.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_TCP_NODELAY, 1L);
  if (!settings.user_agent.empty()) set(CURLOPT_USERAGENT, settings.user_agent.c_str());
  if (settings.connect_timeout) set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout->count()));
  if (settings.low_speed) {
    set(CURLOPT_LOW_SPEED_LIMIT, settings.low_speed->bytes_per_second);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.low_speed->duration.count()));
  }
  if (settings.decompress) set(CURLOPT_ACCEPT_ENCODING, "");
  if (settings.ca_file) set(CURLOPT_CAINFO, settings.ca_file->c_str());
  if (settings.resolve.get() != nullptr) set(CURLOPT_RESOLVE, settings.resolve.get());
  if (!settings.no_proxy.empty()) set(CURLOPT_NOPROXY, settings.no_proxy.c_str());
}

// HEAD without a body, GET as a plain GET, anything else with the body as given (possibly empty).
// `method` must outlive the perform.
void set_method_options(OptionSetter& set, const std::string& method, std::string_view body) {
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && body.empty()) {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_POSTFIELDS, body.data());
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

// After a perform that went through: the redirect to follow, or the final head (delivered to the
// caller now if no body came to deliver it).
std::expected<HopOutcome, HttpError> finished_hop(HopState& state) {
  HopOutcome outcome;
  if (state.redirect_pending) {
    char* target = nullptr;
    if (curl_easy_getinfo(state.easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || target == nullptr) {
      return std::unexpected(HttpError{HttpErrorKind::other,
                                       fmt::format("unusable redirect location: {}",
                                                   state.response.headers.get("Location").value_or(""))});
    }
    outcome.redirect_to = target;
    (void)state.head();
    outcome.head = std::move(state.response);
    return outcome;
  }
  if (!state.head_delivered && !state.deliver_head()) {
    return std::unexpected(HttpError{HttpErrorKind::aborted, "transfer aborted by the caller"});
  }
  // Delivered, the head already holds the URL that answered.
  if (state.response.effective_url.empty()) (void)state.head();
  outcome.head = std::move(state.response);
  return outcome;
}

}  // namespace

namespace {

// The kind of request a hop is, as far as the options it leaves on its handle go: a plain GET of a
// first or a later hop, checked for a stop or not (libcurl follows no redirect of ours).
// 0 for any other method or a body: the handle is reset before and after it.
std::uint32_t plain_get_kind(const Hop& hop) {
  if (hop.method != "GET" || !hop.body.empty()) return 0;
  std::uint32_t kind = 1;
  if (hop.later_hop) kind |= 2;
  if (hop.stop.stop_possible()) kind |= 4;
  return kind;
}

}  // namespace

std::expected<HopOutcome, HttpError> perform_hop(PooledEasy& handle, const TransportSettings& settings, const Hop& hop,
                                                 const StreamHandler& handler) {
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  CURL* const easy = handle.easy.get();
  HopState state;
  state.easy = easy;
  state.handler = &handler;
  state.stop_at_redirect = hop.stop_at_redirect;

  const auto header_list = ORVEX_TRY(request_header_list(hop.headers));

  const std::string url(hop.url);
  const std::string method(hop.method);
  const std::string range = hop.range ? range_text(*hop.range) : std::string();

  OptionSetter set{easy};
  const std::uint32_t kind = plain_get_kind(hop);
  if (kind == 0 || handle.configured != kind) {
    // Options of an earlier request must not leak into this one; idle connections survive the reset.
    curl_easy_reset(easy);
    handle.configured = 0;
    set_client_options(set, settings, hop);
    set_method_options(set, method, hop.body);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    if (hop.stop.stop_possible()) {
      set(CURLOPT_NOPROGRESS, 0L);
      set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    }
  }
  // This request's own options, each set whatever the last request left.
  set(CURLOPT_ERRORBUFFER, error_buffer.data());
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_TIMEOUT_MS, hop.timeout ? static_cast<long>(hop.timeout->count()) : 0L);
  set(CURLOPT_HTTPHEADER, header_list.get());
  set(CURLOPT_RANGE, range.empty() ? static_cast<const char*>(nullptr) : range.c_str());
  // libcurl refuses a Content-Length past it before the body; a body without one is counted by the
  // caller. Set on every request (0: none), so that a kept handle never carries another's.
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(hop.max_body.value_or(0)));
  set(CURLOPT_HEADERDATA, static_cast<void*>(&state));
  set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
  if (hop.stop.stop_possible()) {
    state.stop = hop.stop;
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&state));
  }
  if (set.rc != CURLE_OK) {
    handle.configured = 0;
    return std::unexpected(
        HttpError{HttpErrorKind::other, fmt::format("curl_easy_setopt: {}", curl_easy_strerror(set.rc))});
  }
  handle.configured = kind;

  const CURLcode rc = curl_easy_perform(easy);
  // Nothing of this exchange stays pointed at once it is over.
  for (const CURLoption option : {CURLOPT_ERRORBUFFER, CURLOPT_HTTPHEADER, CURLOPT_HEADERDATA, CURLOPT_WRITEDATA,
                                  CURLOPT_XFERINFODATA}) {
    (void)curl_easy_setopt(easy, option, static_cast<void*>(nullptr));
  }

  if (state.failure) std::rethrow_exception(state.failure);
  if (rc != CURLE_OK) {
    if (state.stopped) return std::unexpected(HttpError{HttpErrorKind::aborted, "transfer stopped"});
    if (state.aborted) return std::unexpected(HttpError{HttpErrorKind::aborted, "transfer aborted by the caller"});
    return std::unexpected(make_curl_error(rc, error_buffer.data()));
  }
  return finished_hop(state);
}

}  // namespace orvex::http
