/*
 * Formats each event outside the lock and writes it to one descriptor inside it. open_log_writer
 * tries open_file first and falls back to a borrowed standard output, in which case name() tells
 * "stdout".
 */
#include "base/logging/line_writer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging/line_format.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::log {

namespace {

// Goes straight to the stderr descriptor and not through the logger, which could lead back to the
// writer that just failed.
void report_failure(const std::string& name, int error_number) {
  const auto text = fmt::format("log: cannot write a line to {}: {}\n", name, platform::os_error_text(error_number));
  (void)platform::write_all(STDERR_FILENO, text);
}

}  // namespace

std::expected<std::shared_ptr<LineWriter>, std::string> LineWriter::open_file(const std::filesystem::path& file,
                                                                                bool colour) {
  platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  const int raw = fd.get();
  return std::make_shared<LineWriter>(std::move(fd), raw, file.string(), colour);
}

std::shared_ptr<LineWriter> LineWriter::borrow(int fd, std::string name, bool colour) {
  return std::make_shared<LineWriter>(platform::UniqueFd{}, fd, std::move(name), colour);
}

// The lines go to fd; owned is empty for a borrowed descriptor, which must then stay open as long
// as the writer is used.
LineWriter::LineWriter(platform::UniqueFd owned, int fd, std::string name, bool colour)
    : owned_(std::move(owned)), fd_(fd), name_(std::move(name)), colour_(colour) {}

void LineWriter::write(const Event& event) {
  thread_local fmt::memory_buffer line;
  // The buffer is kept for the thread's next event and format_line only appends, so the previous
  // line must go first.
  line.clear();
  format_line(line, event, colour_);
  int error_number;
  {
    std::lock_guard lock(mutex_);
    error_number = platform::write_all(fd_, std::string_view(line.data(), line.size()));
  }
  // Reported after the lock is released, so a slow stderr does not hold up the lines of other
  // threads.
  if (error_number != 0) report_failure(name_, error_number);
}

std::shared_ptr<LineWriter> open_log_writer(const std::filesystem::path& file, bool colour) {
  if (auto writer = LineWriter::open_file(file, colour)) return std::move(*writer);
  return LineWriter::borrow(STDOUT_FILENO, "stdout", colour);
}

}  // namespace orvex::log
