#include "net/http/shared_client.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::http {

HttpClientConfig shared_client_config() {
  HttpClientConfig config;
  config.user_agent = fmt::format("OrvexUlmarLauncher/{}", orvex::build::version);
  config.total_timeout = std::chrono::seconds(15);
  // Redirects as a browser would take them, but never from HTTPS down to plain HTTP: the launcher
  // token request carries credentials.
  config.redirects = RedirectPolicy::follow(10);
  config.protocols = "http,https";
  config.redirect_protocols = "https";
  config.max_body_bytes = max_body_bytes_of(Client::shared);
  return config;
}

std::shared_ptr<HttpClient> make_shared_client(TestSettingsRef test) {
  auto client = make_http_client(shared_client_config(), std::move(test));
  if (!client) {
    log::error(log::kHttpTarget, "Failed to create HTTP client: {}", client.error());
    throw std::runtime_error("Failed to create HTTP client");
  }
  return std::move(*client);
}

const std::shared_ptr<HttpClient>& http_client() {
  // A static local: one build, and callers arriving meanwhile wait for it.
  static const std::shared_ptr<HttpClient> client = make_shared_client();
  return client;
}

}  // namespace orvex::http
