// Why a manifest was refused: the message shown to the player, and the underlying fault kept for
// diagnostics.
#pragma once

#include <optional>
#include <string>

namespace orvex::manifest {

struct ManifestError {
  std::string message;
  std::optional<std::string> cause;

  // What callers display: the message alone.
  const std::string& to_string() const { return message; }
};

}  // namespace orvex::manifest
