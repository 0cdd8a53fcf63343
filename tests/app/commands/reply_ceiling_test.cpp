// Every client of the client table (net/http/client_ceilings.hpp) against a backend whose answer
// never ends, in chunks or until the close, or announces 4 GiB: the caller refuses with its own
// invalid-reply text naming the client's ceiling, and the process's peak resident size grows by less
// than twice that ceiling. One case per client, through the caller that keeps its replies in memory
// (the launcher token for the shared client); the download clients, which keep none, through a
// request of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/commands/launch_fixture.hpp"
#include "app/support/support_upload.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_download.hpp"
#include "base/json/parse.hpp"
#include "base/text/decimal.hpp"
#include "game/java/download_java_archive.hpp"
#include "game/java/java_settings.hpp"
#include "game/java/vendor_packages.hpp"
#include "game/launch/asset_index.hpp"
#include "net/http/client_ceilings.hpp"
#include "net/transfer/transfer_client.hpp"

namespace orvex::launch::test {
namespace {

using namespace std::chrono_literals;
using Kind = HttpsTestServer::FaultKind;

// Under AddressSanitizer freed blocks wait in its quarantine and every allocation has its shadow: the
// resident size there measures the sanitizer, not the client. The debug suite holds the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakResidentSizeIsTheClients = false;
#else
constexpr bool kPeakResidentSizeIsTheClients = true;
#endif

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') continue;
    std::string_view value = line;
    value.remove_prefix(field.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    value = value.substr(0, value.find(' '));
    if (auto kib = text::parse_decimal(value)) return *kib * 1024;
  }
  ADD_FAILURE() << "no " << field << " in /proc/self/status";
  return 0;
}

// From here on, VmHWM counts from the present resident size, freed memory given back first: memory
// an earlier case freed and kept would hide what this one takes.
void reset_peak_resident_size() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

class ReplyCeilings : public LaunchFixture {
 protected:
  // Every request of the run, whatever its path, gets `kind`. An endless body stops at four times
  // the largest ceiling, so that a client without one fails the test without taking the machine.
  void answer_all(Kind kind) {
    server.fallback([kind](const HttpsTestServer::Request&) {
      HttpsTestServer::Response r{.status = 200, .body = std::string(64 * 1024, ' ')};
      r.headers.add("Content-Type", "application/json");
      if (kind == Kind::longer_content_length) {
        r.body = "[]";
        r.fault = HttpsTestServer::Fault{kind, (std::size_t{4} << 30) - r.body.size()};
      } else {
        r.fault = HttpsTestServer::Fault{kind, 0};
        r.watch = [](std::uint64_t sent) { return sent < 4 * http::kManifestReplyBytes; };
      }
      return r;
    });
  }

  http::TestSettingsRef test_settings() const { return http::shared(server.test_settings()); }

  java::JavaSettings java_settings() const {
    java::JavaSettings s = java::JavaSettings::from_build();
    s.adoptium_api_url = server.url("api.orvex.test", "");
    s.http_test = test_settings();
    return s;
  }

  // A direct request on a client that keeps nothing in memory itself.
  std::string request_on(const http::HttpClientConfig& config) const {
    auto client = http::make_http_client(config, test_settings());
    if (!client) return "no client: " + client.error();
    auto reply = (*client)->request({.url = server.url("api.orvex.test", "/file")});
    return reply ? std::string("(a reply)") : reply.error().message;
  }
};

TEST_F(ReplyCeilings, EveryClientRefusesPastItsCeiling) {
  const auto update_settings = *app->update_settings;
  const platform::DataDir update_data{data / "update-data"};
  // Each client's caller, answering its error text; and that text's start before the ceiling's words.
  struct Caller {
    std::function<std::string()> run;
    std::string text;
  };
  const std::map<http::Client, Caller> callers{
      {http::Client::shared,
       {[&] {
          auto answer = launch();
          return answer ? std::string("(launched)") : answer.error();
        },
        "Autorisation launcher refusée : Réponse launcher invalide: "}},
      {http::Client::update_check,
       {[&] {
          auto checked = update::run_update_check(update_settings, update_data, nullptr);
          return checked ? std::string("(checked)") : checked.error();
        },
        "Réponse invalide: "}},
      {http::Client::update_download,
       {[&] {
          auto downloaded = update::download_update(update_settings, update_data);
          return downloaded ? std::string("(downloaded)") : downloaded.error();
        },
        "Réponse invalide: "}},
      {http::Client::support_upload,
       {[&] {
          const fs::path report = data / "orvex-support-20250301-120000.zip";
          std::ofstream(report) << "PK";
          auto uploaded = support::upload_support_report(paths::AllowedRoots{data.path(), std::nullopt},
                                                         report.string(), std::nullopt,
                                                         {server.url("api.orvex.test", ""), 60s, test_settings()});
          return uploaded ? std::string("(uploaded)") : uploaded.error();
        },
        "Réponse invalide: "}},
      {http::Client::java_metadata,
       {[&] {
          auto package = java::fetch_adoptium_package(java_settings(), "linux", "x64");
          return package ? std::string("(a package)") : package.error();
        },
        "Failed to parse Adoptium API response: "}},
      {http::Client::java_archive, {[&] { return request_on(java::archive_client_config(java_settings())); }, ""}},
      {http::Client::asset_index,
       {[&] {
          auto record = json::parse(
              fmt::format(R"({{"assetIndex":{{"url":"{}"}}}})", server.url("piston.game.test", "/indexes/17.json")));
          auto fetched = download_asset_index(*record, data / "assets" / "indexes" / "17.json", test_settings());
          if (fetched) return std::string("(fetched)");
          return fetched.error().outermost() + ": " + fetched.error().cause().value_or("");
        },
        "read body from " + server.url("piston.game.test", "/indexes/17.json") + ": "}},
      {http::Client::transfer, {[&] { return request_on(transfer::transfer_client_config()); }, ""}},
  };

  const std::pair<Kind, const char*> faults[] = {{Kind::endless_chunked, "endless chunked body"},
                                                 {Kind::endless_unframed, "endless body ended by the close"},
                                                 {Kind::longer_content_length, "declared 4 GiB"}};
  for (const auto& row : http::kClientCeilings) {
    const auto caller = callers.find(row.client);
    ASSERT_NE(caller, callers.end()) << "no caller for the " << row.name << " client";
    for (const auto& [kind, fault] : faults) {
      SCOPED_TRACE(fmt::format("{} client, {}", row.name, fault));
      answer_all(kind);
      reset_peak_resident_size();
      const std::uint64_t before = status_bytes("VmRSS");
      const std::string error = caller->second.run();
      const std::uint64_t peak = status_bytes("VmHWM");
      EXPECT_EQ(error, fmt::format("{}reply body over {} bytes", caller->second.text, row.max_body_bytes));
      const std::uint64_t grown = peak > before ? peak - before : 0;
      if (kPeakResidentSizeIsTheClients) {
        EXPECT_LT(grown, 2 * row.max_body_bytes) << "grown by " << grown << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace orvex::launch::test
