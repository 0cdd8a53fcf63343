/*
 * Turns a comma-separated filter text into a list of directives and answers, per event, whether
 * one lets it through. Filter::parse cuts the text and hands each piece to parse_directive; the
 * constructor folds duplicates, sorts by target length and notes the most verbose level in use.
 * enabled() relies on that order and that level.
 */
#include "base/logging/filter.hpp"

#include <algorithm>
#include <array>

#include "base/text/ascii.hpp"
#include "base/text/split.hpp"

namespace orvex::log {

namespace {

// Indexed by the numeric value of Level, so the order must match the enum: 0 is ERROR, 4 is TRACE.
constexpr std::array<std::string_view, 5> kLevelNames = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};

// Directives may be written over several lines: line ends are blanks too.
constexpr text::AsciiBlanks kDirectiveBlanks = text::AsciiBlanks::line_ends;

// Targets are module paths; span and field selectors ("a[span]", "{field}") are not supported and
// make the directive unparsable.
bool valid_target(std::string_view target) {
  return !target.empty() && target.find_first_of("[]{}=\" \t") == std::string_view::npos;
}

std::optional<Filter::Directive> parse_directive(std::string_view text) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    // A level name is tried before a target, so "debug" sets the level for every target, while
    // "hyper" enables that target up to Trace.
    if (auto level = parse_level_filter(text)) return Filter::Directive{"", *level};
    if (valid_target(text)) return Filter::Directive{std::string(text), Level::Trace};
    return std::nullopt;
  }
  const auto target = text::trim_ascii(text.substr(0, equals), kDirectiveBlanks);
  const auto level = parse_level_filter(text::trim_ascii(text.substr(equals + 1), kDirectiveBlanks));
  if (!level || !valid_target(target)) return std::nullopt;
  return Filter::Directive{std::string(target), *level};
}

// "hyper" covers "hyper::client", where "::client" is left over, but not "hyperion", where "ion"
// is.
bool covers(std::string_view directive_target, std::string_view target) {
  if (directive_target.empty()) return true;
  if (!target.starts_with(directive_target)) return false;
  return target.size() == directive_target.size() || target.substr(directive_target.size()).starts_with("::");
}

}  // namespace

// Two layers of optional: an empty outer one means the text is no level name, a filled outer one
// holding an empty LevelFilter means off.
std::optional<LevelFilter> parse_level_filter(std::string_view text) {
  if (text::equals_ascii_ignore_case(text, "off")) return LevelFilter{};
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (text::equals_ascii_ignore_case(text, kLevelNames[i])) return LevelFilter{static_cast<Level>(i)};
  }
  return std::nullopt;
}

std::string_view level_name(Level level) { return kLevelNames[static_cast<std::size_t>(level)]; }

Filter Filter::default_filter() { return Filter({Directive{"", Level::Info}}); }

Filter Filter::parse(std::string_view spec) {
  std::vector<Directive> directives;
  for (const auto part : text::split(spec, ',')) {
    const auto piece = text::trim_ascii(part, kDirectiveBlanks);
    if (piece.empty()) continue;
    if (auto directive = parse_directive(piece)) directives.push_back(std::move(*directive));
  }
  if (directives.empty()) return default_filter();
  return Filter(std::move(directives));
}

Filter::Filter(std::vector<Directive> directives) {
  // A later directive for the same target replaces an earlier one.
  for (auto& directive : directives) {
    auto same = std::find_if(directives_.begin(), directives_.end(),
                             [&](const Directive& d) { return d.target == directive.target; });
    if (same != directives_.end()) {
      same->level = directive.level;
    } else {
      directives_.push_back(std::move(directive));
    }
  }
  // Longer targets are more specific; the first match in this order decides.
  std::stable_sort(directives_.begin(), directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  // most_verbose_ stays empty when every directive is off, and enabled() then refuses all events
  // at once.
  for (const auto& directive : directives_) {
    if (directive.level && (!most_verbose_ || *directive.level > *most_verbose_)) most_verbose_ = directive.level;
  }
}

bool Filter::enabled(Level level, std::string_view target) const {
  if (!most_verbose_ || level > *most_verbose_) return false;
  for (const auto& directive : directives_) {
    // The first covering directive ends the search even when it says off: with "info,hyper=off",
    // an Error for "hyper::client" passes the check above, meets "hyper" first and is refused.
    if (covers(directive.target, target)) return directive.level && level <= *directive.level;
  }
  return false;
}

}  // namespace orvex::log
