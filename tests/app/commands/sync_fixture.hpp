// A whole sync as the page runs it: the dispatcher, a loopback server standing in for the launcher
// backend and the CDN, a manifest signed with the build's test key, a temporary data folder holding
// the install, and a recording event sink.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/commands/command_table.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/platform/read_file.hpp"
#include "support/command_caller.hpp"
#include "support/https_server.hpp"
#include "support/manifest_signer.hpp"
#include "support/recording_events.hpp"
#include "support/temp_dir.hpp"
#include "support/bundle_fixture.hpp"

namespace orvex::modpack_sync::test {

namespace fs = std::filesystem;
using orvex::test::HttpsTestServer;

struct PackFile {
  std::string path;  // as the manifest writes it
  std::string data;
  std::optional<std::string> platform;  // the one platform it is for, when not for all
  std::optional<std::string> sha256;    // in place of the data's digest
};

inline std::string bytes_of(std::size_t size, char seed) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i * 13 + i / 509) % 23);
  return data;
}

inline std::string served_path(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return "/packs/ulmar/files/" + path;
}

class SyncFixture : public ::testing::Test {
 protected:
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"cdn.orvex.test", "orvx.test", "evil.test"}}};
  orvex::test::TempDir data;
  fs::path root = data / "modpacks" / "ulmar" / "current";
  orvex::testing::RecordingEvents events;
  std::map<std::string, std::string, std::less<>> env_values;
  std::mutex pauses_mutex;
  std::vector<long long> pauses;
  std::shared_ptr<commands::AppHandle> app = make_app();

  std::shared_ptr<commands::AppHandle> make_app() {
    auto handle = orvex::test::app_with_data_dir(data.path());
    handle->event_sink = events.sink();
    auto hooks = std::make_shared<SyncHooks>();
    hooks->http_test = http::shared(server.test_settings());
    hooks->env = [this](std::string_view name) -> std::optional<std::string> {
      auto it = env_values.find(name);
      if (it == env_values.end()) return std::nullopt;
      return it->second;
    };
    hooks->pause = [this](std::chrono::milliseconds d, std::stop_token) {
      std::lock_guard lock(pauses_mutex);
      pauses.push_back(d.count());
      return true;
    };
    handle->sync_hooks = hooks;
    return handle;
  }

  std::string base_url() const { return server.url("cdn.orvex.test", "/packs/ulmar"); }

  // The signed manifest text; files are served under the base URL unless `urls` names another.
  std::string manifest(const std::string& version, const std::vector<PackFile>& files,
                       const std::map<std::string, std::string>& urls = {}) const {
    std::string list = "[";
    for (const auto& f : files) {
      if (list.size() > 1) list += ",";
      std::string url = "files/" + f.path;
      for (char& c : url) {
        if (c == '\\') c = '/';
      }
      if (auto it = urls.find(f.path); it != urls.end()) url = it->second;
      std::string quoted_path, quoted_url;
      json::append_quoted(quoted_path, f.path);
      json::append_quoted(quoted_url, url);
      list += fmt::format(R"({{"path":{},"sha256":"{}","size":{},"url":{}{}}})", quoted_path,
                          f.sha256 ? *f.sha256 : bundle::test::sha256_hex(f.data), f.data.size(), quoted_url,
                          f.platform ? fmt::format(R"(,"platforms":["{}"])", *f.platform) : std::string());
    }
    list += "]";
    std::string text = orvex::test::manifest_text(version, list);
    const std::string fixed = "https://cdn.orvex.test/packs/ulmar";
    text.replace(text.find(fixed), fixed.size(), base_url());
    return orvex::test::ManifestSigner::fixture().sign(text);
  }

  // Serves every file (ranged) at its URL; a file's answer can be replaced by `answer`.
  void serve(const std::vector<PackFile>& files) {
    for (const auto& f : files) {
      server.route("GET", served_path(f.path), {.status = 200, .body = f.data}, {.ranges = true});
    }
  }

  std::string request_json(const std::string& raw, bool delta_updates, std::optional<std::string> install = {}) const {
    std::string quoted_raw, quoted_path;
    json::append_quoted(quoted_raw, raw);
    json::append_quoted(quoted_path, install ? *install : root.string());
    return fmt::format(R"({{"request":{{"manifest":{},"manifestRaw":{},"installPath":{},"platform":"linux","deltaUpdates":{}}}}})",
                       raw, quoted_raw, quoted_path, delta_updates ? "true" : "false");
  }

  commands::Answer call(std::string command, const std::string& args) {
    return orvex::test::call_command(app, std::move(command), args, {.bound = std::chrono::seconds(240)});
  }

  commands::Answer sync(const std::string& raw, bool delta_updates = true, std::string command = "sync_modpack") {
    return call(std::move(command), request_json(raw, delta_updates));
  }

  // Installs `files` as version `version` and forgets what that took.
  void install(const std::string& version, const std::vector<PackFile>& files) {
    serve(files);
    auto answer = sync(manifest(version, files));
    ASSERT_TRUE(answer) << answer.error();
    server.clear_requests();
    events = orvex::testing::RecordingEvents();
    app->event_sink = events.sink();
    std::lock_guard lock(pauses_mutex);
    pauses.clear();
  }

  std::string read(const fs::path& relative) const {
    auto text = platform::read_whole_file(root / relative);
    return text ? *text : std::string("<missing>");
  }

  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& e : events.named("download_progress")) out.push_back(*e.payload.find("status")->if_string());
    return out;
  }

  static double number(const json::Value& payload, std::string_view key) {
    const json::Value* v = payload.find(key);
    if (v == nullptr) return -1;
    if (auto d = v->if_double()) return *d;
    if (auto u = v->if_u64()) return static_cast<double>(*u);
    if (auto i = v->if_i64()) return static_cast<double>(*i);
    return -1;
  }

  // The phases in their order: verifying*, preparing, downloading*, applying, completed.
  void expect_phase_order() const {
    const std::vector<std::string> order = {"verifying", "preparing", "downloading", "applying", "completed"};
    std::size_t at = 0;
    for (const auto& status : statuses()) {
      const auto found = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), status);
      ASSERT_NE(found, order.end()) << status << " out of order";
      at = static_cast<std::size_t>(found - order.begin());
      if (status != "verifying" && status != "downloading") ++at;  // once only
    }
    EXPECT_EQ(at, order.size());  // it ended with "completed"
  }

  // The events' common rules: the percentage never goes down, downloading events are 0.1 s apart.
  void expect_event_rules() const {
    double last_percentage = 0;
    double last_download = -1;
    for (const auto& e : events.named("download_progress")) {
      const double p = number(e.payload, "percentage");
      EXPECT_GE(p, last_percentage);
      last_percentage = p;
      if (*e.payload.find("status")->if_string() == "downloading") {
        const double elapsed = number(e.payload, "elapsed");
        if (last_download >= 0) {
          EXPECT_GE(elapsed - last_download, 0.1 - 1e-9);
        }
        last_download = elapsed;
      }
    }
  }

  bool staging_left() const { return fs::exists(root / ".orvex-staging"); }
  // The apply keeps its (empty) backup base; a stamp folder inside would be a backup left behind.
  bool backup_left() const {
    const fs::path backups = root / ".orvex-transaction-backup";
    return fs::exists(backups) && !fs::is_empty(backups);
  }
};

}  // namespace orvex::modpack_sync::test
