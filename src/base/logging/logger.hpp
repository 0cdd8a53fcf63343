// Installing the process-wide logger.
//
// Until a logger is installed, events pass the default filter and go to stderr. Installing is
// done once; a second install changes nothing.
#pragma once

#include <memory>
#include <string_view>

#include "base/logging/filter.hpp"
#include "base/logging/sink.hpp"
#include "base/platform/env.hpp"

namespace orvex::log {

// The filter variable: directives that replace the default filter.
inline constexpr std::string_view kFilterVariable = "ORVEX_LOG";

struct LoggerSettings {
  Filter filter = Filter::default_filter();
  bool colour = true;
};

// ORVEX_LOG for the filter; colour unless NO_COLOR is set to a non-empty value.
LoggerSettings settings_from_env(const platform::EnvLookup& env);

// Makes `sink` and `filter` the process-wide logger. Answers false, changing nothing, when a logger
// is installed already.
bool install(Filter filter, std::shared_ptr<Sink> sink);

bool installed();

}  // namespace orvex::log
