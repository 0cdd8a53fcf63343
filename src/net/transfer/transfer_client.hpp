// The client every modpack download goes through (bundle, files, ranges): its own user agent, a
// 300 s limit per request, the end of a request that stalls, a large pool of warm handles, and
// redirects only to the launcher's own hosts over https, at most five.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "net/http/http_client.hpp"
#include "net/http/http_request.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::transfer {

inline constexpr std::string_view kRedirectOffList = "redirection de téléchargement hors des domaines autorisés";
inline constexpr std::string_view kTooManyRedirects = "trop de redirections pendant le téléchargement modpack";

// One redirect of a chain that has requested `urls_requested` URLs so far.
std::expected<void, std::string> transfer_redirect_policy(unsigned urls_requested, std::string_view target);

http::HttpClientConfig transfer_client_config();

// Only tests pass `test`. The error is the client's own text.
std::expected<std::shared_ptr<http::HttpClient>, std::string> build_transfer_client(
    http::TestSettingsRef test = nullptr);

// The guard every transfer request carries: https on one of the launcher's trusted hosts.
http::UrlGuard transfer_guard();

}  // namespace orvex::transfer
