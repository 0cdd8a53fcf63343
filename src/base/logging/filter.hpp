// Which events are written: a level per target, from directives such as
// "info,orvex_ulmar_launcher_lib::commands=debug,hyper=off".
//
// A directive for a target also covers the targets below it ("a::b" covers "a::b::c", not
// "a::bc"); the most specific matching directive decides; a target that no directive covers is
// off. A bare level is the directive for every target, a bare target enables it at every level.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging/log.hpp"

namespace orvex::log {

// The highest level let through; nothing means off.
using LevelFilter = std::optional<Level>;

// "error" ... "trace" or "off", any case; nothing when the text is no level name.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

// Upper-case name of a level, as written in a line ("ERROR", "WARN", ...).
std::string_view level_name(Level level);

class Filter {
 public:
  struct Directive {
    std::string target;  // empty: every target
    LevelFilter level;
  };

  // Info and above for every target.
  static Filter default_filter();

  // Comma-separated directives that replace the default; unparsable ones are skipped. When no
  // directive is left, the default filter applies.
  static Filter parse(std::string_view spec);

  explicit Filter(std::vector<Directive> directives);

  bool enabled(Level level, std::string_view target) const;

  // Most specific first.
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
  LevelFilter most_verbose_;  // quick refusal of events no directive can let through
};

}  // namespace orvex::log
