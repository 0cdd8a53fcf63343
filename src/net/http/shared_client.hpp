// The process-wide client of the commands module (manifest delta, launcher token).
#pragma once

#include <memory>

#include "net/http/http_client.hpp"
#include "net/http/http_client_config.hpp"

namespace orvex::http {

// User agent "OrvexUlmarLauncher/<version>", 15 s for the whole request, curl defaults otherwise.
HttpClientConfig shared_client_config();

// Built on first use (concurrent first callers wait for it), then reused with its connections.
// Failing to build it is fatal: throws std::runtime_error("Failed to create HTTP client").
const std::shared_ptr<HttpClient>& http_client();

}  // namespace orvex::http
