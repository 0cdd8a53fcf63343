#include "shell/bridge/web_tls.hpp"

#include <cstdlib>

namespace orvex::shell {

namespace {

// GnuTLS applies a priority's items in order: these, last, take TLS 1.0 and 1.1 away whatever came
// before them.
constexpr std::string_view kNoTlsBelow12 = ":-VERS-TLS1.0:-VERS-TLS1.1:-VERS-DTLS1.0";

}  // namespace

std::string web_tls_priority(std::optional<std::string_view> inherited) {
  // A priority the user set keeps its other choices, with ours after it: no item of it can turn TLS
  // below 1.2 back on, and a text GnuTLS cannot read refuses every connection rather than falling
  // back to its defaults.
  std::string priority(inherited && !inherited->empty() ? *inherited : std::string_view("NORMAL"));
  priority += kNoTlsBelow12;
  return priority;
}

void set_web_tls_priority() {
  const char* inherited = std::getenv(kWebTlsPriorityVariable);
  const std::string priority =
      web_tls_priority(inherited ? std::optional<std::string_view>(inherited) : std::nullopt);
  ::setenv(kWebTlsPriorityVariable, priority.c_str(), 1);
}

}  // namespace orvex::shell
