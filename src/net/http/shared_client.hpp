// The process-wide client of the commands module (manifest delta, launcher token).
#pragma once

#include <memory>

#include "net/http/http_client.hpp"
#include "net/http/http_client_config.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::http {

// User agent "OrvexUlmarLauncher/<version>", 15 s for the whole request, curl defaults otherwise.
HttpClientConfig shared_client_config();

// A client of that config. http_client() builds its one client with no test settings; a test builds
// its own with the settings of its loopback server. Throws as http_client() does.
std::shared_ptr<HttpClient> make_shared_client(TestSettingsRef test = nullptr);

// Built on first use (concurrent first callers wait for it), then reused with its connections.
// Failing to build it is fatal: throws std::runtime_error("Failed to create HTTP client").
const std::shared_ptr<HttpClient>& http_client();

}  // namespace orvex::http
