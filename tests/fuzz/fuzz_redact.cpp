// The support redaction on arbitrary text: every pass must end, read inside the text, and keep
// well-formed UTF-8 well-formed (masks replace whole ASCII-delimited pieces). The first byte picks
// the home the environment gives and whether the roots are passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/support/redact_text.hpp"
#include "base/text/utf8.hpp"

namespace support = orvex::support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::map<std::string, std::string, std::less<>> env;
  switch (mode & 3) {
    case 0: break;
    case 1: env["HOME"] = "/home/u"; break;
    case 2: env["USERPROFILE"] = "C:\\Users\\Bob"; break;
    case 3: env["HOME"] = "/"; break;
  }
  std::vector<std::filesystem::path> roots;
  if (mode & 4) roots = {"/data/app", "/data/app/logs", "C:\\Orvex"};

  const std::string out = support::redact_sensitive_text(text, roots, orvex::platform::fixed_env(env));
  if (orvex::text::is_valid_utf8(text) && !orvex::text::is_valid_utf8(out)) std::abort();
  // Pure: the same input gives the same output.
  if (support::redact_sensitive_text(text, roots, orvex::platform::fixed_env(env)) != out) std::abort();
  (void)support::redact_authorization_line(text);
  return 0;
}
