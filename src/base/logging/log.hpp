// The launcher's logger: one line per event, filtered per target (module path).
//
// Before a logger is installed, lines go to stderr with the default filter, so early code and tests
// can log freely. The helpers format only when the event would be written.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace orvex::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Whether an event at `level` for `target` passes the current filter.
bool enabled(Level level, std::string_view target);

// Writes one event (the message as is) when it passes the filter.
void write(Level level, std::string_view target, std::string_view message);

namespace detail {
template <class... A>
void emit(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (!enabled(level, target)) return;
  fmt::memory_buffer buffer;
  fmt::format_to(std::back_inserter(buffer), f, std::forward<A>(a)...);
  write(level, target, std::string_view(buffer.data(), buffer.size()));
}
}  // namespace detail

template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  detail::emit(Level::Error, target, f, std::forward<A>(a)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  detail::emit(Level::Warn, target, f, std::forward<A>(a)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  detail::emit(Level::Info, target, f, std::forward<A>(a)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  detail::emit(Level::Debug, target, f, std::forward<A>(a)...);
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  detail::emit(Level::Trace, target, f, std::forward<A>(a)...);
}

}  // namespace orvex::log
