// A client that trusts the loopback test server and reaches its host names on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "net/http/http_client.hpp"
#include "net/http/test_settings.hpp"
#include "support/https_server.hpp"

namespace orvex::http::testing {

inline std::shared_ptr<HttpClient> client_with(TestSettings settings, HttpClientConfig config = {}) {
  auto client = make_http_client(std::move(config), shared(std::move(settings)));
  if (!client) throw std::runtime_error(client.error());
  return *client;
}

inline std::shared_ptr<HttpClient> client_for(const test::HttpsTestServer& server, HttpClientConfig config = {}) {
  return client_with(server.test_settings(), std::move(config));
}

inline HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

}  // namespace orvex::http::testing
