// The Content-Security-Policy header sent with an HTML page of the embedded assets.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvex::assets {

// `configured_policy` with `hashes` added to script-src right after its 'self'. Other directives are
// kept as they are; a policy without script-src is left so (adding one would drop default-src's 'self').
std::string add_script_hashes(std::string_view configured_policy, std::span<const std::string_view> hashes);

// The header for the HTML page `page` (a table key): the module-script hashes of the table plus that
// page's inline-script hashes.
std::string security_policy_header(std::string_view configured_policy, std::string_view page);

}  // namespace orvex::assets
