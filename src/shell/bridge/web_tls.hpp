// The web view's TLS floor: the page's requests refuse TLS below 1.2, as the host's own clients do.
//
// WebKitGTK's network process speaks TLS through glib-networking's GnuTLS backend, whose one setting
// for it is the G_TLS_GNUTLS_PRIORITY environment variable; the network process inherits it when the
// web context starts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex::shell {

inline constexpr const char* kWebTlsPriorityVariable = "G_TLS_GNUTLS_PRIORITY";

// The priority the web view runs with, given the one it inherited (if any).
std::string web_tls_priority(std::optional<std::string_view> inherited);

// Sets the variable for the web processes. Call before any thread starts (setenv is not safe beside
// a getenv on another thread) and before the web context exists.
void set_web_tls_priority();

}  // namespace orvex::shell
