// What the support upload is built with: the backend and the time-out from the build; tests hand
// their own (the loopback server and its CA).
#pragma once

#include <chrono>
#include <string>

#include "net/http/test_settings_ref.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::support {

struct UploadSettings {
  // The backend origin; the request may reach its host only.
  std::string base_url;
  std::chrono::milliseconds timeout{60'000};
  // Tests only: the loopback CA and names.
  http::TestSettingsRef http_test;

  // build::backend_base_url, 60 s.
  static UploadSettings from_build() { return UploadSettings{std::string(build::backend_base_url)}; }
};

}  // namespace orvex::support
