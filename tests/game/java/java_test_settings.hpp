// A loopback server standing in for both vendors' services and their download hosts, and the Java
// settings that lead there with small caps and short limits.
#pragma once

#include "game/java/java_settings.hpp"
#include "support/https_server.hpp"

namespace orvex::java::test {

using orvex::test::HttpsTestServer;

class JavaServer : public HttpsTestServer {
 public:
  JavaServer()
      : HttpsTestServer(Options{.hosts = {"api.adoptium.test", "api.azul.test", "cdn.azul.test", "cdn.adoptium.test"}}) {}

  JavaSettings settings() const {
    JavaSettings s = JavaSettings::from_build();
    s.adoptium_api_url = url("api.adoptium.test", "");
    s.azul_api_url = url("api.azul.test", "");
    s.azul_cdn_host = "cdn.azul.test";
    s.download_site = "https://adoptium.test/";
    s.http_test = http::shared(test_settings());
    return s;
  }
};

}  // namespace orvex::java::test
