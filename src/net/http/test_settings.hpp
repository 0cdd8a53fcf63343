// What an in-process test changes in a client: a CA to trust, host names mapped to a loopback address,
// a shorter time-out, a shorter stall window. A client gets them only as a value handed to its factory by the test that builds
// it; the launcher itself never makes one, and no environment variable, file or global supplies them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/http/http_client_config.hpp"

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

}  // namespace orvex::http
