// A stand-in for the page's outside world, for browser and window tests: one loopback HTTPS server
// that serves the compiled-in page at https://page.test (with the page scheme's headers) and answers
// as the launcher backend on the build's backend host, scripted by the test.
//
//   page_standin [--bind 127.0.0.N] [--port P]
//
// Prints one JSON line {"event":"ready","port":P,"pin":"<base64 SPKI SHA-256>","caFile":"…",
// "backendHost":"…","imageHosts":["<game network>","<avatar service>"]} and then
// one {"event":"request",…} line per backend request. Reads JSON lines on stdin:
//   {"path":"/api/status","answers":[{"status":200,"text":"{…}","delayMs":0},…]}
// A path ending in "/" answers every path under it. Each request takes the next answer; the last one
// repeats. Unscripted backend paths answer 404. Any path on the image hosts answers one small PNG, so
// that pages showing news images and player avatars load real images under the content policy.
// Ends when stdin closes.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/assets/decode.hpp"
#include "app/assets/lookup.hpp"
#include "app/assets/security_policy.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/content_policy.hpp"
#include "shell/bridge/web_hosts.hpp"
#include "support/https_server.hpp"

namespace {

using orvex::test::HttpsTestServer;
namespace json = orvex::json;

constexpr std::string_view kPageHost = "page.test";
// The origins that may read the backend's answers: the page in a browser test, the launcher's page.
const std::vector<std::string> kPageOrigins = {"https://page.test", "orvex://localhost"};

// An 8 x 8 gold square.
constexpr unsigned char kImagePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4, 0x0f, 0xbe, 0x8b, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xb8, 0xb2, 0x40, 0xfc, 0x3f, 0x3e, 0xcc, 0x30, 0x32, 0x14, 0x00, 0x00, 0xd0,
    0xe5, 0xa2, 0x81, 0x4d, 0x23, 0xb8, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

HttpsTestServer::Response image_file() {
  HttpsTestServer::Response response{200, {}, std::string(reinterpret_cast<const char*>(kImagePng), sizeof kImagePng)};
  response.headers.add("Content-Type", "image/png");
  response.headers.add("Cache-Control", "no-store");
  return response;
}

struct Answer {
  int status = 200;
  std::string text;
  int delay_ms = 0;
};

struct Script {
  std::vector<Answer> answers;
  std::size_t next = 0;
};

std::mutex out_mutex;
void print_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string host_of(const HttpsTestServer::Request& request) {
  std::string host(request.header("Host").value_or(""));
  return host.substr(0, host.find(':'));
}

void add_cors(const HttpsTestServer::Request& request, HttpsTestServer::Response& response) {
  const std::string origin(request.header("Origin").value_or(""));
  for (const auto& allowed : kPageOrigins) {
    if (origin != allowed) continue;
    response.headers.add("Access-Control-Allow-Origin", origin);
    response.headers.add("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.headers.add("Access-Control-Allow-Headers", "Content-Type, Authorization");
    response.headers.add("Access-Control-Max-Age", "600");
  }
  response.headers.add("Vary", "Origin");
}

HttpsTestServer::Response page_file(const HttpsTestServer::Request& request) {
  auto asset = orvex::assets::lookup(request.path.empty() ? "/" : request.path);
  if (!asset) return {404, {}, "Not Found"};
  auto body = orvex::assets::decode(*asset);
  if (!body) return {500, {}, body.error()};
  HttpsTestServer::Response response{200, {}, std::move(*body)};
  const std::string type(asset->content_type);
  response.headers.add("Content-Type", type);
  if (type.starts_with("text/html")) {
    response.headers.add("Content-Security-Policy",
                         orvex::assets::security_policy_header(orvex::shell::configured_content_security_policy(),
                                                               asset->path));
  }
  response.headers.add("X-Content-Type-Options", "nosniff");
  response.headers.add("Cache-Control", "no-store");
  return response;
}

class Backend {
 public:
  void script(std::string path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[std::move(path)] = Script{std::move(answers), 0};
  }

  HttpsTestServer::Response answer(const HttpsTestServer::Request& request) {
    log(request);
    HttpsTestServer::Response response{404, {}, R"({"success":false,"message":"Route inconnue"})"};
    if (request.method == "OPTIONS") {
      response = {204, {}, ""};
    } else if (auto found = take(request.path)) {
      if (found->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(found->delay_ms));
      response = {found->status, {}, found->text};
    }
    if (!response.body.empty()) response.headers.add("Content-Type", "application/json");
    add_cors(request, response);
    return response;
  }

 private:
  std::optional<Answer> take(const std::string& path) {
    std::lock_guard lock(mutex_);
    Script* script = nullptr;
    if (auto exact = scripts_.find(path); exact != scripts_.end()) script = &exact->second;
    for (auto& [key, value] : scripts_) {
      if (!script && key.ends_with('/') && path.starts_with(key)) script = &value;
    }
    if (!script || script->answers.empty()) return std::nullopt;
    const Answer answer = script->answers[std::min(script->next, script->answers.size() - 1)];
    script->next++;
    return answer;
  }

  static void log(const HttpsTestServer::Request& request) {
    std::string line;
    json::Writer w(line);
    w.begin_object();
    w.key("event");
    w.string("request");
    w.key("method");
    w.string(request.method);
    w.key("path");
    w.string(request.path);
    w.key("query");
    w.string(request.query);
    w.key("origin");
    w.string(std::string(request.header("Origin").value_or("")));
    w.key("authorization");
    w.boolean(request.header("Authorization").has_value());
    w.end_object();
    print_line(line);
  }

  std::mutex mutex_;
  std::map<std::string, Script> scripts_;
};

std::vector<Answer> answers_of(const json::Value& list) {
  std::vector<Answer> out;
  const json::Array* items = list.if_array();
  if (!items) return out;
  for (const auto& item : *items) {
    Answer answer;
    if (const auto* status = item.find("status"); status && status->if_u64()) answer.status = int(*status->if_u64());
    if (const auto* text = item.find("text"); text && text->if_string()) answer.text = *text->if_string();
    if (const auto* delay = item.find("delayMs"); delay && delay->if_u64()) answer.delay_ms = int(*delay->if_u64());
    out.push_back(std::move(answer));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  HttpsTestServer::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--bind") options.bind_address = argv[i + 1];
    else if (flag == "--port") options.port = std::uint16_t(std::stoul(argv[i + 1]));
    else {
      std::cerr << "page_standin: unknown option " << flag << "\n";
      return 2;
    }
  }
  const std::string backend_host(orvex::shell::hosts::origin_host(orvex::shell::hosts::kBackendOrigin));
  const std::vector<std::string> image_hosts = {std::string(orvex::shell::hosts::kGameNetworkDomain),
                                                std::string(orvex::shell::hosts::kAvatarServiceHost)};
  options.hosts = {std::string(kPageHost), backend_host, "localhost"};
  options.hosts.insert(options.hosts.end(), image_hosts.begin(), image_hosts.end());

  Backend backend;
  HttpsTestServer server(options);
  server.fallback([&](const HttpsTestServer::Request& request) {
    const std::string host = host_of(request);
    if (host == backend_host) return backend.answer(request);
    if (std::find(image_hosts.begin(), image_hosts.end(), host) != image_hosts.end()) return image_file();
    return page_file(request);
  });

  {
    std::string line;
    json::Writer w(line);
    w.begin_object();
    w.key("event");
    w.string("ready");
    w.key("port");
    w.u64(server.port());
    w.key("pin");
    w.string(server.spki_pin());
    w.key("caFile");
    w.string(server.ca_file());
    w.key("backendHost");
    w.string(backend_host);
    w.key("imageHosts");
    w.begin_array();
    for (const auto& host : image_hosts) w.string(host);
    w.end_array();
    w.end_object();
    print_line(line);
  }

  std::string input;
  while (std::getline(std::cin, input)) {
    auto command = json::parse(input);
    if (!command || !command->is_object()) {
      std::cerr << "page_standin: unreadable command\n";
      continue;
    }
    const auto* path = command->find("path");
    const auto* answers = command->find("answers");
    if (path && path->if_string() && answers) backend.script(*path->if_string(), answers_of(*answers));
    print_line(R"({"event":"scripted"})");
  }
  server.stop();
  return 0;
}
