// Loopback transport for in-process tests: a CA to trust, host names mapped to 127.0.0.1, a shorter
// time-out. It is set only through this API (never from the environment or any file) and applies to
// every client built after it is set.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvex::http {

struct TestTransport {
  std::string ca_file;
  std::vector<std::string> resolve;  // "host:port:127.0.0.1"
  // Replaces the total time-out of those clients and of each of their requests, and caps the connect time-out.
  std::optional<std::chrono::milliseconds> timeout_override;
};

void set_test_transport(TestTransport transport);
void clear_test_transport();
std::optional<TestTransport> current_test_transport();

}  // namespace orvex::http
