// The sink that writes formatted lines to a file descriptor: launcher.log, or standard output when
// that file cannot be opened.
//
// Each event is formatted into a buffer of the calling thread, then written whole, in one call,
// under the writer's mutex: lines from different threads never interleave, and every completed
// line has reached the file when write() returns. A failed write is reported on stderr.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "base/logging/sink.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::log {

class LineWriter final : public Sink {
 public:
  // Opens `file` for appending (created with mode 0600 when missing).
  static std::expected<std::shared_ptr<LineWriter>, std::string> open_file(const std::filesystem::path& file,
                                                                             bool colour);
  // Writes to a descriptor the writer does not own (standard output, standard error).
  static std::shared_ptr<LineWriter> borrow(int fd, std::string name, bool colour);

  LineWriter(platform::UniqueFd owned, int fd, std::string name, bool colour);

  void write(const Event& event) override;

  // The file path, or "stdout"/"stderr": where the lines go.
  const std::string& name() const { return name_; }
  bool colour() const { return colour_; }

 private:
  std::mutex mutex_;
  platform::UniqueFd owned_;
  int fd_;
  std::string name_;
  bool colour_;
};

// The launcher's writer: `file` when it can be opened, otherwise standard output.
std::shared_ptr<LineWriter> open_log_writer(const std::filesystem::path& file, bool colour);

}  // namespace orvex::log
