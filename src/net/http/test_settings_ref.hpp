// How a client's factory and the settings structs carry a test's HTTP settings without their
// definition: a shared, read-only value, null everywhere in the launcher. Only a test that builds
// one includes net/http/test_settings.hpp.
#pragma once

#include <memory>

namespace orvex::http {

struct TestSettings;

using TestSettingsRef = std::shared_ptr<const TestSettings>;

}  // namespace orvex::http
