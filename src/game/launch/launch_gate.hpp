// The launch gate: the outcome of the last update check, and whether it forbids a launch.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/runtime/poison_mutex.hpp"

namespace orvex::launch {

// One whole record, always replaced as a whole by the update check.
struct LaunchGateRecord {
  std::optional<std::string> critical_version;
  std::optional<std::string> min_version;
  std::optional<std::string> current_version;
  bool checked = false;
  bool critical = false;
};

// The shared gate state registered at start-up.
struct LaunchGateState {
  runtime::PoisonMutex<LaunchGateRecord> record;
};

struct LaunchGateVerdict {
  struct None {};
  struct CriticalUpdatePending {
    std::optional<std::string> version;
  };
  struct BelowMinVersion {
    std::string current;
    std::string min_version;
  };
  std::variant<None, CriticalUpdatePending, BelowMinVersion> value;

  bool is_none() const { return std::holds_alternative<None>(value); }
  bool operator==(const LaunchGateVerdict&) const = default;
};

bool operator==(const LaunchGateVerdict::None&, const LaunchGateVerdict::None&);
bool operator==(const LaunchGateVerdict::CriticalUpdatePending&, const LaunchGateVerdict::CriticalUpdatePending&);
bool operator==(const LaunchGateVerdict::BelowMinVersion&, const LaunchGateVerdict::BelowMinVersion&);

// Verdict over the current record; a poisoned gate never blocks a launch.
LaunchGateVerdict launch_gate_verdict(LaunchGateState& gate);
// The same rules over a copied record (what the verdict computes once the lock is released).
LaunchGateVerdict launch_gate_verdict_of(const LaunchGateRecord& record);

// The French refusal text, absent for None.
std::optional<std::string> launch_gate_message(const LaunchGateVerdict& verdict);

// The debug form written to the log: the variant name, then its fields in braces.
std::string launch_gate_debug(const LaunchGateVerdict& verdict);

// Whether an update check has been recorded; false when the mutex is poisoned.
bool launch_gate_checked(LaunchGateState& gate);

// The only writer of the gate: replaces the whole record; a poisoned gate keeps its old record.
void store_update_gate(LaunchGateState* gate, LaunchGateRecord record);

}  // namespace orvex::launch
