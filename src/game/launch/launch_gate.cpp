/*
 * Works out from the last recorded update check whether the launcher may start the game.
 * store_update_gate puts a record in under the mutex, launch_gate_verdict copies it out and
 * applies the rules to the copy, and the verdict is then worded twice: launch_gate_message for the
 * player, launch_gate_debug for the log. Missing or unreadable data leads to None, which permits
 * the launch.
 */
#include "game/launch/launch_gate.hpp"

#include <fmt/format.h>

#include "base/text/dotted_version.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::launch {

bool operator==(const LaunchGateVerdict::None&, const LaunchGateVerdict::None&) { return true; }
bool operator==(const LaunchGateVerdict::CriticalUpdatePending& a, const LaunchGateVerdict::CriticalUpdatePending& b) {
  return a.version == b.version;
}
bool operator==(const LaunchGateVerdict::BelowMinVersion& a, const LaunchGateVerdict::BelowMinVersion& b) {
  return a.current == b.current && a.min_version == b.min_version;
}

LaunchGateVerdict launch_gate_verdict_of(const LaunchGateRecord& record) {
  // Tested first, so a critical update wins over the minimum version and blocks even when its own
  // version is unknown.
  if (record.critical) {
    return {LaunchGateVerdict::CriticalUpdatePending{record.critical_version}};
  }
  if (!record.min_version || !record.current_version) return {};
  const auto min_text = text::trim_unicode_whitespace(*record.min_version);
  const auto current_text = text::trim_unicode_whitespace(*record.current_version);
  if (min_text.empty() || current_text.empty()) return {};
  const auto min_parts = text::parse_dotted_version(min_text);
  const auto current_parts = text::parse_dotted_version(current_text);
  // An unreadable version never blocks a launch.
  if (!min_parts || !current_parts) return {};
  // Only a strictly older launcher is refused: with a minimum of "1.3.0", a current " 1.2.0 "
  // gives BelowMinVersion with "1.2.0" and "1.3.0", both trimmed, while "1.3.0" itself passes.
  if (text::compare_dotted_versions(*current_parts, *min_parts) < 0) {
    return {LaunchGateVerdict::BelowMinVersion{std::string(current_text), std::string(min_text)}};
  }
  return {};
}

LaunchGateVerdict launch_gate_verdict(LaunchGateState& gate) {
  LaunchGateRecord copy;
  {
    auto guard = gate.record.lock();
    if (!guard) return {};
    // Copied so that the parsing and comparing run with the lock released.
    copy = **guard;
  }
  return launch_gate_verdict_of(copy);
}

std::optional<std::string> launch_gate_message(const LaunchGateVerdict& verdict) {
  if (const auto* critical = std::get_if<LaunchGateVerdict::CriticalUpdatePending>(&verdict.value)) {
    if (critical->version) {
      return fmt::format(
          "Mise à jour critique requise (version {}). Le lancement est bloqué tant que cette mise à jour n'est pas "
          "installée.",
          *critical->version);
    }
    return std::string(
        "Mise à jour critique requise. Le lancement est bloqué tant que cette mise à jour n'est pas installée.");
  }
  if (const auto* below = std::get_if<LaunchGateVerdict::BelowMinVersion>(&verdict.value)) {
    return fmt::format(
        "Votre launcher ({}) est trop ancien (version minimale requise : {}). Mettez à jour pour pouvoir jouer.",
        below->current, below->min_version);
  }
  // pass_launch_gate takes the absence of a message as permission to launch.
  return std::nullopt;
}

namespace {
// Quotes the text, putting a backslash before each quote or backslash: a"b becomes "a\"b".
std::string debug_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

std::string launch_gate_debug(const LaunchGateVerdict& verdict) {
  if (const auto* critical = std::get_if<LaunchGateVerdict::CriticalUpdatePending>(&verdict.value)) {
    // Doubled braces are fmt's escape for literal ones, giving for instance CriticalUpdatePending
    // { version: Some("2.0") }.
    return fmt::format("CriticalUpdatePending {{ version: {} }}",
                       critical->version ? fmt::format("Some({})", debug_text(*critical->version)) : "None");
  }
  if (const auto* below = std::get_if<LaunchGateVerdict::BelowMinVersion>(&verdict.value)) {
    return fmt::format("BelowMinVersion {{ current: {}, min_version: {} }}", debug_text(below->current),
                       debug_text(below->min_version));
  }
  return "None";
}

bool launch_gate_checked(LaunchGateState& gate) {
  auto guard = gate.record.lock();
  // Answering false makes the caller attempt an inline check.
  if (!guard) return false;
  return (*guard)->checked;
}

// Takes the record by value and moves it in, so readers see either the old record or the new one,
// not a mixture. A null gate makes this a no-op.
void store_update_gate(LaunchGateState* gate, LaunchGateRecord record) {
  if (gate == nullptr) return;
  auto guard = gate->record.lock();
  if (!guard) return;
  **guard = std::move(record);
}

}  // namespace orvex::launch
