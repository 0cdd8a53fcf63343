// The content security policy sent with every HTML page of window `main`.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvex::shell {

// The configured policy: one line, directives joined by "; ", sources by single blanks.
std::string configured_content_security_policy();

// The policy as served: `script_hashes` (e.g. "'sha256-…'") go into script-src right after 'self'.
std::string served_content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace orvex::shell
