/*
 * Checks the decision that blocks or allows a launch from the last stored update record. A record
 * goes in through store_update_gate, launch_gate_verdict reads it back as a verdict, and
 * launch_gate_message turns that into the player's text, or nothing when the launch may go on. The
 * gate's lock can be poisoned by a writer that throws, and the tests fix that such a gate stops
 * blocking.
 */
#include "game/launch/launch_gate.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvex::launch {
namespace {

using V = LaunchGateVerdict;

// Each row stores one record in a new gate and checks both the verdict and its message, so a
// verdict that is right but badly worded also fails.
TEST(LaunchGateVerdict, Table) {
  struct Case {
    const char* name;
    LaunchGateRecord record;
    V expected;
    // No value means that the launch is not blocked and nothing is shown.
    std::optional<std::string> message;
  };
  const auto rec = [](std::optional<std::string> current, std::optional<std::string> min, bool critical = false,
                      std::optional<std::string> critical_version = std::nullopt) {
    // The record's fields come in another order than this helper's parameters: critical version,
    // minimum, current, then the two flags with `critical` last. The texts are of the same type,
    // so a swap would compile.
    return LaunchGateRecord{critical_version, min, current, true, critical};
  };
  const std::string critical_plain =
      "Mise à jour critique requise. Le lancement est bloqué tant que cette mise à jour n'est pas installée.";
  // Parts are compared as numbers, so 2.0.10 is above 2.0.9, and a missing part counts as zero. An
  // `-rc1` suffix is ignored in the comparison but kept in the message. A minimum that cannot be
  // read does not block: the 20-digit part exceeds the largest 64-bit value, 18446744073709551615.
  // Blanks around a version, the no-break space U+00A0 included, are trimmed.
  const std::vector<Case> cases = {
      {"fresh start", LaunchGateRecord{}, V{}, std::nullopt},
      {"equal", rec("2.0.10", "2.0.10"), V{}, std::nullopt},
      {"numeric not textual", rec("2.0.10", "2.0.9"), V{}, std::nullopt},
      {"lower", rec("2.0.9", "2.0.10"), V{V::BelowMinVersion{"2.0.9", "2.0.10"}},
       "Votre launcher (2.0.9) est trop ancien (version minimale requise : 2.0.10). Mettez à jour pour pouvoir "
       "jouer."},
      {"missing part counts as zero", rec("2.0", "2.0.0"), V{}, std::nullopt},
      {"missing part below", rec("2.0", "2.0.1"), V{V::BelowMinVersion{"2.0", "2.0.1"}},
       "Votre launcher (2.0) est trop ancien (version minimale requise : 2.0.1). Mettez à jour pour pouvoir jouer."},
      {"rc suffix ignored", rec("2.0.10", "2.1.0-rc1"), V{V::BelowMinVersion{"2.0.10", "2.1.0-rc1"}},
       "Votre launcher (2.0.10) est trop ancien (version minimale requise : 2.1.0-rc1). Mettez à jour pour pouvoir "
       "jouer."},
      {"leading v never blocks", rec("2.0.10", "v3"), V{}, std::nullopt},
      {"double dot never blocks", rec("2.0.10", "2..1"), V{}, std::nullopt},
      {"trailing dot never blocks", rec("2.0.10", "2.1."), V{}, std::nullopt},
      {"20-digit part never blocks", rec("2.0.10", "99999999999999999999"), V{}, std::nullopt},
      {"trimmed texts", rec("\u00a02.0.10\n", "  2.1.0 \t"), V{V::BelowMinVersion{"2.0.10", "2.1.0"}},
       "Votre launcher (2.0.10) est trop ancien (version minimale requise : 2.1.0). Mettez à jour pour pouvoir "
       "jouer."},
      {"blank minimum", rec("2.0.10", "   "), V{}, std::nullopt},
      {"no current version", rec(std::nullopt, "9.0"), V{}, std::nullopt},
      {"critical without version", rec("2.0.10", std::nullopt, true), V{V::CriticalUpdatePending{}}, critical_plain},
      {"critical with version", rec("2.0.10", std::nullopt, true, "2.1.0"),
       V{V::CriticalUpdatePending{"2.1.0"}},
       "Mise à jour critique requise (version 2.1.0). Le lancement est bloqué tant que cette mise à jour n'est pas "
       "installée."},
      {"critical wins over minimum", rec("2.0.9", "2.0.10", true), V{V::CriticalUpdatePending{}}, critical_plain},
  };
  for (const auto& c : cases) {
    // A gate of its own for each row, so no earlier record can affect the verdict.
    LaunchGateState gate;
    store_update_gate(&gate, c.record);
    const auto verdict = launch_gate_verdict(gate);
    EXPECT_EQ(verdict, c.expected) << c.name << ": " << launch_gate_debug(verdict);
    EXPECT_EQ(launch_gate_message(verdict), c.message) << c.name;
  }
}

// A new gate reads unchecked until a record is stored. The critical record is stored first so that
// the later empty verdict can only come from the poisoning.
TEST(LaunchGate, CheckedFlagAndPoisoning) {
  LaunchGateState gate;
  EXPECT_FALSE(launch_gate_checked(gate));
  store_update_gate(&gate, LaunchGateRecord{std::nullopt, std::nullopt, "2.0.10", true, true});
  EXPECT_TRUE(launch_gate_checked(gate));
  EXPECT_FALSE(launch_gate_verdict(gate).is_none());

  // A writer that fails half-way poisons the gate: it then never blocks and reads unchecked.
  try {
    // The guard must be alive when the exception is thrown: its release during unwinding is what
    // poisons the lock.
    auto guard = gate.record.lock();
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(gate.record.is_poisoned());
  // The critical record blocked just before, yet a poisoned gate gives no verdict: the failure
  // lets the player launch.
  EXPECT_TRUE(launch_gate_verdict(gate).is_none());
  EXPECT_FALSE(launch_gate_checked(gate));
  store_update_gate(&gate, LaunchGateRecord{});  // ignored, the old record stays
  store_update_gate(nullptr, LaunchGateRecord{});  // an unregistered gate drops the record
}

// The text follows the form of Rust's derived Debug output, with `None` and `Some(...)` for the
// optional version and quotes around strings.
TEST(LaunchGate, DebugForm) {
  EXPECT_EQ(launch_gate_debug(V{}), "None");
  EXPECT_EQ(launch_gate_debug(V{V::CriticalUpdatePending{}}), "CriticalUpdatePending { version: None }");
  EXPECT_EQ(launch_gate_debug(V{V::CriticalUpdatePending{"2.1"}}), "CriticalUpdatePending { version: Some(\"2.1\") }");
  EXPECT_EQ(launch_gate_debug(V{V::BelowMinVersion{"2.0", "2.1"}}),
            "BelowMinVersion { current: \"2.0\", min_version: \"2.1\" }");
}

}  // namespace
}  // namespace orvex::launch
