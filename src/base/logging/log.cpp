/*
 * Keeps the process-wide filter and sink together in one immutable Config behind an atomic
 * pointer. enabled() and write() load that pointer without taking change_mutex_, while install and
 * the two replace calls take the mutex, build a new Config and swap it in. A thread still holding
 * the old Config keeps it, and its sink, alive until it is done.
 */
#include "base/logging/log.hpp"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "base/logging/line_writer.hpp"
#include "base/logging/logger.hpp"
#include "base/logging/sink.hpp"
#include "base/platform/clock.hpp"
#include "base/runtime/no_destructor.hpp"

namespace orvex::log {

namespace {

struct Config {
  Filter filter;
  std::shared_ptr<Sink> sink;
};

class Registry {
 public:
  Registry() {
    const auto settings = settings_from_env(platform::process_env());
    // The early stderr writer keeps escapes out of redirected output; the installed one follows
    // NO_COLOR only.
    const bool colour = settings.colour && ::isatty(STDERR_FILENO) == 1;
    // Only the colour setting is taken from the environment here; the filter read with it is not
    // used, so the default one holds until an install or a replacement.
    current_.store(std::make_shared<const Config>(
        Config{Filter::default_filter(), LineWriter::borrow(STDERR_FILENO, "stderr", colour)}));
  }

  std::shared_ptr<const Config> load() const { return current_.load(std::memory_order_acquire); }

  bool install(Filter filter, std::shared_ptr<Sink> sink) {
    std::lock_guard lock(change_mutex_);
    if (installed_) return false;
    installed_ = true;
    current_.store(std::make_shared<const Config>(Config{std::move(filter), std::move(sink)}));
    return true;
  }

  bool installed() {
    std::lock_guard lock(change_mutex_);
    return installed_;
  }

  // The mutex spans the load and the store: a replace_filter running in between would otherwise
  // have its new filter overwritten by the old one copied here. installed_ is left as it is, so a
  // first install can still follow.
  std::shared_ptr<Sink> replace_sink(std::shared_ptr<Sink> sink) {
    std::lock_guard lock(change_mutex_);
    auto old = load();
    current_.store(std::make_shared<const Config>(Config{old->filter, std::move(sink)}));
    return old->sink;
  }

  Filter replace_filter(Filter filter) {
    std::lock_guard lock(change_mutex_);
    auto old = load();
    current_.store(std::make_shared<const Config>(Config{std::move(filter), old->sink}));
    return old->filter;
  }

 private:
  std::atomic<std::shared_ptr<const Config>> current_;
  std::mutex change_mutex_;
  bool installed_ = false;
};

// Never destroyed: threads may still log while static objects are torn down at exit.
Registry& registry() {
  static runtime::NoDestructor<Registry> instance;
  return *instance;
}

}  // namespace

bool enabled(Level level, std::string_view target) { return registry().load()->filter.enabled(level, target); }

void write(Level level, std::string_view target, std::string_view message) {
  // One load serves the checks and the write, so filter and sink belong to the same Config. The
  // filter is asked again even after detail::emit did so, because write() can be called directly
  // and the filter may have changed since. An empty sink drops the event.
  const auto config = registry().load();
  if (!config->sink || !config->filter.enabled(level, target)) return;
  config->sink->write(Event{platform::system_clock().now(), level, target, message});
}

LoggerSettings settings_from_env(const platform::EnvLookup& env) {
  LoggerSettings settings;
  // An unset variable keeps the default filter from LoggerSettings; an empty value ends there too,
  // through Filter::parse.
  if (auto spec = env(kFilterVariable)) settings.filter = Filter::parse(*spec);
  settings.colour = !platform::non_empty(env, "NO_COLOR").has_value();
  return settings;
}

bool install(Filter filter, std::shared_ptr<Sink> sink) { return registry().install(std::move(filter), std::move(sink)); }

bool installed() { return registry().installed(); }

std::shared_ptr<Sink> set_sink_for_testing(std::shared_ptr<Sink> sink) { return registry().replace_sink(std::move(sink)); }

Filter set_filter_for_testing(Filter filter) { return registry().replace_filter(std::move(filter)); }

}  // namespace orvex::log
