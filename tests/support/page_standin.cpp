// A stand-in for the page's outside world, for browser and window tests: one loopback HTTPS server
// that serves the compiled-in page at https://page.test (with the page scheme's headers) and answers
// as the launcher backend on the build's backend host, scripted by the test (the backend and image
// hosts are tests/support/backend_standin's, which the end-to-end tests use in-process).
//
//   page_standin [--bind 127.0.0.N] [--port P]
//
// Prints one JSON line {"event":"ready","port":P,"pin":"<base64 SPKI SHA-256>","caFile":"…",
// "backendHost":"…","imageHosts":["<game network>","<avatar service>"],"servicesHost":"…"} and then
// one {"event":"request","host":…,…} line per request to any host but the page's. The services host
// is the game publisher's account services, which the page's content policy lets it reach: it answers
// nothing but 404, so that a test sees whether the page was led there. Reads JSON lines on stdin:
//   {"path":"/api/status","answers":[{"status":200,"text":"{…}","delayMs":0,"headers":{…}},…]}
// (an answer's body may come as "base64" instead of "text").
// A path ending in "/" answers every path under it. Each request takes the next answer; the last one
// repeats. Unscripted backend paths answer 404. Any path on the image hosts answers one small PNG, so
// that pages showing news images and player avatars load real images under the content policy.
// Ends when stdin closes.
#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/assets/decode.hpp"
#include "app/assets/lookup.hpp"
#include "app/assets/security_policy.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/content_policy.hpp"
#include "shell/bridge/web_hosts.hpp"
#include "support/backend_standin.hpp"
#include "support/https_server.hpp"

namespace {

using orvex::test::HttpsTestServer;
namespace json = orvex::json;

constexpr std::string_view kPageHost = "page.test";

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

// One {"event":"request",…} line per backend request, as it comes.
void print_request(const orvex::test::StandinRequest& request) {
  std::string line;
  json::Writer w(line);
  w.begin_object();
  w.key("event");
  w.string("request");
  w.key("host");
  w.string(request.host);
  w.key("method");
  w.string(request.method);
  w.key("path");
  w.string(request.path);
  w.key("query");
  w.string(request.query);
  w.key("origin");
  w.string(request.origin);
  w.key("authorization");
  w.boolean(request.authorization);
  w.end_object();
  print_line(line);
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
  orvex::test::BackendStandin backend;
  const std::string& backend_host = backend.backend_host();
  const std::vector<std::string>& image_hosts = backend.image_hosts();
  const std::string services_host(orvex::shell::hosts::kMinecraftServicesHost);
  options.hosts = {std::string(kPageHost), backend_host, "localhost", services_host};
  options.hosts.insert(options.hosts.end(), image_hosts.begin(), image_hosts.end());
  backend.on_request(print_request);

  HttpsTestServer server(options);
  server.fallback([&](const HttpsTestServer::Request& request) {
    if (host_of(request) == kPageHost) return page_file(request);
    return backend.answer(request);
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
    w.key("servicesHost");
    w.string(services_host);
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
    if (path && path->if_string() && answers) {
      backend.script(*path->if_string(), orvex::test::BackendStandin::answers_from_json(*answers));
    }
    print_line(R"({"event":"scripted"})");
  }
  backend.stop();
  server.stop();
  return 0;
}
