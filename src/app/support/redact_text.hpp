// The one filter every byte of a support report passes: secret values, authorization lines, bare
// tokens, the user's home folder and the launcher's own folders become fixed masks.
//
//   redact_sensitive_text("url?access_token=abc&x=1", roots)  -> "url?access_token=<REDACTED><REDACTED>&x=1"
//
// Pure text work: no state, no file, no failure. The environment is read through a lookup, once
// per call, or once per file through a RedactionScope.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/env.hpp"

namespace orvex::support {

// The home text and the root texts the path masks look for, read once.
struct RedactionScope {
  // USERPROFILE, else HOME, without a trailing "/"; none when unset, empty or the file-system root
  // (a root home would turn every "/" into the mask).
  std::optional<std::string> home;
  // Lossy UTF-8 texts of the roots, in order, empty ones left out.
  std::vector<std::string> roots;

  static RedactionScope read(std::span<const std::filesystem::path> roots, const platform::EnvLookup& env);
};

std::string redact_sensitive_text(std::string_view text, std::span<const std::filesystem::path> roots,
                                  const platform::EnvLookup& env = platform::process_env());
std::string redact_sensitive_text(std::string_view text, const RedactionScope& scope);

// One line: "Authorization: <REDACTED>" after its leading white space when it is a header line.
std::string redact_authorization_line(std::string_view line);

}  // namespace orvex::support
