// One launcher per user session: a Unix socket in the private runtime folder, named after the
// application identifier. The first launcher listens on it; a later one connects, hands over its
// arguments and working directory, and ends.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "base/platform/unique_fd.hpp"
#include "shell/setup/launch_message.hpp"

namespace orvex::shell {

std::filesystem::path single_instance_socket_path(const std::filesystem::path& runtime_dir,
                                                  std::string_view identifier);

// The running launcher's end: a listening socket, removed when this goes away.
class SingleInstanceServer {
 public:
  SingleInstanceServer(platform::UniqueFd fd, std::filesystem::path path, dev_t device, ino_t inode)
      : fd_(std::move(fd)), path_(std::move(path)), device_(device), inode_(inode) {}
  SingleInstanceServer(SingleInstanceServer&&) = default;
  SingleInstanceServer& operator=(SingleInstanceServer&&) = default;
  ~SingleInstanceServer();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  // Takes one connection (waiting for it at most `timeout`) and reads its launch; answers the
  // launcher once it has it. A peer that is not this user, sends garbage or stalls gives an error.
  std::expected<ForwardedLaunch, std::string> accept_one(std::chrono::milliseconds timeout = std::chrono::seconds(2));

 private:
  platform::UniqueFd fd_;
  std::filesystem::path path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// This process is the second one: its launch has been handed over.
struct LaunchForwarded {};

using InstanceRole = std::variant<SingleInstanceServer, LaunchForwarded>;

// Becomes the listener, or hands `launch` to the one that listens already. A socket file that no
// one listens on (left by a launcher that ended) is replaced.
std::expected<InstanceRole, std::string> claim_single_instance(const std::filesystem::path& socket_path,
                                                               const ForwardedLaunch& launch);

}  // namespace orvex::shell
