// What an in-process test changes in a client: a CA to trust, host names mapped to a loopback address,
// a shorter time-out, a shorter stall window. A client gets them only through its factory, from the
// test that builds it (shared and read-only, see test_settings_ref.hpp); the launcher itself never
// makes one, and no environment variable, file or global supplies them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "net/http/http_client_config.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::http {

struct TestSettings {
  // Trusted instead of the system's store.
  std::optional<std::string> ca_file;
  std::vector<std::string> resolve;  // "host:port:address", as CURLOPT_RESOLVE reads them
  // Replaces the client's total time-out and that of each of its requests, and caps the connect time-out.
  std::optional<std::chrono::milliseconds> timeout_override;
  // Replaces the low-speed limit of a client that has one; a client without one stays without.
  std::optional<LowSpeedLimit> low_speed_override;
};

// The form a factory or a settings struct takes.
inline TestSettingsRef shared(TestSettings settings) {
  return std::make_shared<const TestSettings>(std::move(settings));
}

}  // namespace orvex::http
