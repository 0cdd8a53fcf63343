// Catches the log lines written while it lives, from every thread, instead of writing them.
//
//   orvex::test::LogCapture capture;            // the current filter (info by default)
//   orvex::test::LogCapture capture("trace");   // or a filter of the test's own
//   ... code under test ...
//   EXPECT_THAT(capture.lines(), Contains("WARN orvex_ulmar_launcher_lib: ..."));
//
// The previous sink and filter come back when it goes. Captures may nest but must end in reverse
// order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging/filter.hpp"
#include "base/logging/log.hpp"
#include "base/logging/sink.hpp"

namespace orvex::test {

struct CapturedLine {
  log::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  // `filter` in ORVEX_LOG form, applied while the capture lives.
  explicit LogCapture(std::string_view filter);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // "LEVEL target: message" per event, in the order written (no time stamp, no colour).
  std::vector<std::string> lines() const;
  std::vector<CapturedLine> records() const;
  std::vector<std::string> messages() const;
  std::vector<std::string> messages_at(log::Level level) const;
  // Whether some message contains `needle`.
  bool contains(std::string_view needle) const;
  void clear();

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<log::Sink> previous_sink_;
  std::optional<log::Filter> previous_filter_;
};

}  // namespace orvex::test
