/*
 * Answers questions about a process through a signal probe and its /proc entries. The functions
 * that take a pid turn away zero and below first, so such a value reaches neither kill nor a /proc
 * path. A link, open or read that fails is reported with its path and the system's text.
 */
#include "base/platform/process_info.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::platform {

namespace fs = std::filesystem;

namespace {

std::expected<fs::path, std::string> read_link(const fs::path& link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  if (error) return std::unexpected(fmt::format("read {}: {}", link.string(), os_error_text(error)));
  return target;
}

fs::path proc_entry(pid_t pid, std::string_view name) { return fs::path(fmt::format("/proc/{}/{}", pid, name)); }

}  // namespace

std::expected<fs::path, std::string> executable_path() { return read_link("/proc/self/exe"); }

bool process_alive(pid_t pid) {
  // kill(0) and kill(-n) address process groups, not one process.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only checks that the target can be signalled. A child that has
  // ended but is not reaped yet still answers true, because its pid stays taken.
  if (::kill(pid, 0) == 0) return true;
  return errno == EPERM;
}

std::expected<fs::path, std::string> process_exe_path(pid_t pid) {
  if (pid <= 0) return std::unexpected(fmt::format("invalid pid {}", pid));
  return read_link(proc_entry(pid, "exe"));
}

std::expected<std::string, std::string> process_name(pid_t pid) {
  if (pid <= 0) return std::unexpected(fmt::format("invalid pid {}", pid));
  const fs::path path = proc_entry(pid, "comm");
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(fmt::format("open {}: {}", path.string(), os_error_text(errno)));
  char buffer[64];  // comm holds at most 16 bytes
  ssize_t got;
  do {
    got = ::read(fd.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return std::unexpected(fmt::format("read {}: {}", path.string(), os_error_text(errno)));
  std::string name(buffer, static_cast<std::size_t>(got));
  // An empty read gives an empty name, on which back() must not be called.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace orvex::platform
