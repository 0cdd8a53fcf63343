// The launcher's HTTP client: built once per use (transfers, Java, updates, support, commands) from
// its own settings, then shared between threads through a shared_ptr.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http/http_client_config.hpp"
#include "net/http/http_error.hpp"
#include "net/http/http_request.hpp"
#include "net/http/http_response.hpp"
#include "net/http/stream_handler.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::http {

class HttpClient {
 public:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Looks at the final head before the body is read; false refuses the answer (kind `aborted`).
  using HeadCheck = std::function<bool(const HttpResponseHead&)>;

  // The whole body in memory, for API calls and small files, up to the client's max_body_bytes: a
  // declared length past it is refused before the body is read, a body without one the moment it
  // passes it (kind `too_large`, the message naming the ceiling).
  std::expected<HttpResponse, HttpError> request(const HttpRequest& request, const HeadCheck& check_head = {}) const;

  // The body piece by piece, never held whole: for downloads. Answers the final head.
  std::expected<HttpResponseHead, HttpError> stream(const HttpRequest& request, const StreamHandler& handler) const;

  // The settings as given to the factory (test settings are not part of them).
  const HttpClientConfig& config() const;

 private:
  std::expected<HttpResponseHead, HttpError> run(const HttpRequest& request, const StreamHandler& handler,
                                                 std::optional<std::uint64_t> max_body) const;

  std::unique_ptr<Impl> impl_;
};

// The one factory of clients. Fails only when libcurl cannot be set up or a setting is refused by it;
// the error is libcurl's text. Only tests pass `test`.
std::expected<std::shared_ptr<HttpClient>, std::string> make_http_client(
    HttpClientConfig config, TestSettingsRef test = nullptr);

}  // namespace orvex::http
