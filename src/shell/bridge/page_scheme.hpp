// The page's own scheme: orvex://localhost/ serves the embedded assets, HTML with the security policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace orvex::shell {

// Registers the scheme on `context` as secure and CORS-enabled; `policy` is sent with every HTML page.
void register_page_scheme(WebKitWebContext* context, std::string policy);

}  // namespace orvex::shell
