// The provisioning pipeline against the loopback vendors: their APIs, their download hosts, a
// recording progress sink that can refuse one status, and a data folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game/java/java_events.hpp"
#include "java_fixture.hpp"
#include "java_test_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java::test {

// A test sets up a vendor's offer and the archive behind it, runs the pipeline with `settings` and
// `sink`, then looks at the events, the requests and the folder tree. The digest that serve_jdk
// answers is what belongs in the offer; any other digest makes a mismatch.
class PipelineTest : public ::testing::Test {
 protected:
  using Response = HttpsTestServer::Response;

  // The settings are built from the server's URLs, so `server` has to stay declared before
  // `settings`: members are initialised in the order of declaration, not in that of this list.
  PipelineTest() : settings(server.settings()) {}

  fs::path data() const { return tmp / "data"; }
  fs::path java_dir() const { return tmp / "data/java"; }
  fs::path install_dir() const { return tmp / "data/java/21"; }

  // Adoptium's reply points at `path` on its CDN.
  void adoptium_offers(const std::string& path, const std::string& digest, std::uint64_t size = 4242) {
    // The size is only what the vendor claims. It is not taken from the served archive, so 4242
    // can be told apart from a real length.
    server.route("GET", "/v3/assets/latest/21/hotspot",
                 Response{200, {}, R"([{"binary":{"architecture":"x64","os":"linux","image_type":"jdk","package":{"link":")" +
                                       server.url("cdn.adoptium.test", path) + R"(","size":)" + std::to_string(size) +
                                       R"(,"checksum":")" + digest + R"("}}}])"});
  }
  void azul_offers(const std::string& path, const std::string& digest, std::uint64_t size = 4343) {
    // The name and the version list are shaped to pass the Azul filter: a plain CA build of JDK
    // 21, with neither fx, crac nor musl in its name.
    server.route("GET", "/metadata/v1/zulu/packages/",
                 Response{200, {}, R"([{"download_url":")" + server.url("cdn.azul.test", path) +
                                       R"(","name":"zulu21.38.21-ca-jdk21.0.5-linux_x64.tar.gz","java_version":[21,0,5],)"
                                       R"("sha256_hash":")" + digest + R"(","size":)" + std::to_string(size) + "}]"});
  }
  // A JDK archive of `version` served at `path`; answers its digest.
  std::string serve_jdk(const std::string& path, const std::string& version,
                        HttpsTestServer::RouteOptions options = {}) {
    // The digest is taken from the very bytes that are served, so the archive is built once and
    // used for both.
    const std::string archive = jdk_tar_gz(version);
    server.route("GET", path, Response{200, {}, archive}, options);
    return sha256_hex(archive);
  }

  // Answers a copy made under the lock, so a caller can walk it while the sink is still adding
  // events.
  std::vector<records::JavaDownloadProgress> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(e.status);
    return out;
  }
  // The first event of `status` is refused with `text`.
  void refuse(std::string status, std::string text) {
    std::lock_guard lock(mutex_);
    refused_ = {std::move(status), std::move(text)};
  }
  bool asked(const std::string& path) const { return !server.requests_to(path).empty(); }
  std::vector<std::string> listing(const fs::path& dir) const { return tree(dir); }

  JavaServer server;
  orvex::test::TempDir tmp;
  JavaSettings settings;
  // A refused event is not recorded, and the refusal is used up by it: after refuse("x", "no") the
  // first "x" answers "no" and a second "x" is recorded as usual. The text is moved out before the
  // reset, which would destroy it. The lambda holds `this`, so it must not be called after the
  // fixture is gone.
  JavaProgressSink sink = [this](const records::JavaDownloadProgress& p) -> std::expected<void, std::string> {
    std::lock_guard lock(mutex_);
    if (refused_ && refused_->first == p.status) {
      auto text = std::move(refused_->second);
      refused_.reset();
      return std::unexpected(std::move(text));
    }
    events_.push_back(p);
    return {};
  };

 private:
  mutable std::mutex mutex_;
  std::vector<records::JavaDownloadProgress> events_;
  std::optional<std::pair<std::string, std::string>> refused_;
};

}  // namespace orvex::java::test
