// A small client of WebKitGTK's WebDriver for the tests that drive the real launcher: the driver's
// binary, a free loopback port, one request, a member of a reply, the launchers a driver started,
// the start and the end of a driver's session of the launcher.
#pragma once

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/desktop_session.hpp"

namespace orvex::shell::testing {


inline std::optional<std::filesystem::path> webdriver_binary() {
  for (const char* path : {"/usr/bin/WebKitWebDriver", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebDriver"})
    if (std::filesystem::exists(path)) return std::filesystem::path(path);
  return std::nullopt;
}

inline int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct Reply {
  long status = 0;
  std::string body;
};

inline size_t append_reply_bytes(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One WebDriver request to the driver on 127.0.0.1.
inline Reply request(const std::string& method, const std::string& url, const std::string& body = {}) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  if (method != "GET" && method != "DELETE") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_reply_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

// The new-session body that makes the driver start `launcher` in automation mode.
inline std::string launcher_session_body(const std::filesystem::path& launcher) {
  return R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":")" + launcher.string() +
         R"(","args":["--automation"]}}}})";
}

inline std::string json_string_member(const std::string& body, const std::string& key) {
  const std::string marker = "\"" + key + "\":\"";
  auto at = body.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  return body.substr(at, body.find('"', at) - at);
}

// Pids of the live children of `parent` that run `exe` (other tests may run launchers of their own).
inline std::vector<pid_t> children_running(pid_t parent, const std::filesystem::path& exe) {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent || state == 'Z') continue;
    auto target = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (!error && std::filesystem::equivalent(target, exe, error)) pids.push_back(std::stoi(name));
  }
  return pids;
}

// Ends the driver's session of the launcher and then the driver: "" once the session was deleted and
// the launcher it started has gone, else what did not happen.
inline std::string end_launcher_session(Child& driver, const std::string& base, const std::string& id) {
  using namespace std::chrono_literals;
  std::string failure;
  const Reply ended = request("DELETE", base + "/session/" + id);
  if (ended.status != 200) failure = "the session was not deleted: " + ended.body;
  if (!wait_until([&] { return children_running(driver.pid(), launcher_binary()).empty(); }, 30s)) {
    failure += (failure.empty() ? "" : "; ") + std::string("the launcher did not end with its session");
  }
  driver.signal(SIGTERM);
  driver.wait_exit(10s);
  return failure;
}

// A WebKitWebDriver and the session of the launcher it started.
struct LauncherDriver {
  Child driver;
  std::string base;     // the driver's address
  std::string id;       // its session, the launcher started under it
  std::string failure;  // empty once the session runs
};

// Starts what `command` gives for a free loopback port (the driver listening there, or a program that
// ends by starting it), waits for the driver to answer, then starts a session of the launcher.
inline LauncherDriver start_launcher_driver(const std::function<std::vector<std::string>(int port)>& command,
                                            const Env& env, const std::filesystem::path& log) {
  using namespace std::chrono_literals;
  LauncherDriver started;
  const int port = free_loopback_port();
  started.base = "http://127.0.0.1:" + std::to_string(port);
  started.driver = Child(command(port), env, log);
  if (!wait_until([&] { return request("GET", started.base + "/status").status == 200; }, 30s)) {
    started.failure = "the driver never answered: " + read_text(log);
    return started;
  }
  const Reply session = request("POST", started.base + "/session", launcher_session_body(launcher_binary()));
  started.id = session.status == 200 ? json_string_member(session.body, "sessionId") : "";
  if (started.id.empty()) started.failure = "no session: " + session.body;
  return started;
}

// The driver itself at `driver_path`.
inline LauncherDriver start_launcher_driver(const std::filesystem::path& driver_path, const Env& env,
                                            const std::filesystem::path& log) {
  return start_launcher_driver(
      [&](int port) {
        return std::vector<std::string>{driver_path.string(), "--host=127.0.0.1", "--port=" + std::to_string(port)};
      },
      env, log);
}

// Starts the driver in a mount namespace of its own where `names` resolve to `address` and `ca_file`
// is trusted beside the system's authorities (both files written in `dir`), then a session of the
// launcher.
inline LauncherDriver start_launcher_driver_seeing(const std::filesystem::path& driver_path, const Env& env,
                                                   const std::filesystem::path& dir, const std::string& address,
                                                   const std::vector<std::string>& names, const std::string& ca_file) {
  std::string hosts = read_text("/etc/hosts") + "\n";
  for (const auto& name : names) hosts += address + " " + name + "\n";
  write_text(dir / "hosts", hosts);
  write_text(dir / "ca.crt", read_text("/etc/ssl/certs/ca-certificates.crt") + "\n" + read_text(ca_file));
  return start_launcher_driver(
      [&](int port) {
        const std::string inner = "mount --bind '" + (dir / "hosts").string() + "' /etc/hosts && mount --bind '" +
                                  (dir / "ca.crt").string() + "' /etc/ssl/certs/ca-certificates.crt && exec '" +
                                  driver_path.string() + "' --host=127.0.0.1 --port=" + std::to_string(port);
        return std::vector<std::string>{"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh",
                                        "-c", inner};
      },
      env, dir / "driver.txt");
}

}  // namespace orvex::shell::testing
