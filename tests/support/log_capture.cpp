/*
 * Swaps the logger's sink for one that keeps events in memory, and puts the old sink and filter
 * back on destruction. Writers append under a mutex; readers take a copy of the list and work on
 * that, so a query holds the lock only while copying.
 */
#include "support/log_capture.hpp"

#include <fmt/format.h>

#include <mutex>

namespace orvex::test {

class LogCapture::Sink final : public log::Sink {
 public:
  void write(const log::Event& event) override {
    std::lock_guard lock(mutex_);
    records_.push_back({event.level, std::string(event.target), std::string(event.message)});
  }
  std::vector<CapturedLine> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedLine> records_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { previous_sink_ = log::set_sink_for_testing(sink_); }

// The delegated constructor finishes first, so if setting the filter throws, the destructor still
// runs and restores the sink.
LogCapture::LogCapture(std::string_view filter) : LogCapture() {
  previous_filter_ = log::set_filter_for_testing(log::Filter::parse(filter));
}

LogCapture::~LogCapture() {
  // The filter goes back first, so lines let through by the test's filter do not reach the
  // previous sink.
  if (previous_filter_) log::set_filter_for_testing(std::move(*previous_filter_));
  log::set_sink_for_testing(std::move(previous_sink_));
}

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  for (const auto& record : sink_->records()) {
    out.push_back(fmt::format("{} {}: {}", log::level_name(record.level), record.target, record.message));
  }
  return out;
}

std::vector<CapturedLine> LogCapture::records() const { return sink_->records(); }

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  // Moves from the copy; the sink keeps its own strings.
  for (auto& record : sink_->records()) out.push_back(std::move(record.message));
  return out;
}

std::vector<std::string> LogCapture::messages_at(log::Level level) const {
  std::vector<std::string> out;
  for (auto& record : sink_->records()) {
    if (record.level == level) out.push_back(std::move(record.message));
  }
  return out;
}

// An empty needle matches as soon as one event is held.
bool LogCapture::contains(std::string_view needle) const {
  for (const auto& record : sink_->records()) {
    if (record.message.find(needle) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() { sink_->clear(); }

}  // namespace orvex::test
