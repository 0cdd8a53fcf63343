// Guards for requests that may reach only trusted hosts.
#pragma once

#include <span>
#include <string_view>

#include "net/http/http_request.hpp"

namespace orvex::http {

// Admits https URLs on one of `hosts` (see trust/allowed_hosts.hpp); the refusal names the URL.
UrlGuard guard_for_hosts(std::span<const std::string_view> hosts);

}  // namespace orvex::http
