// The compiled-in application context: identity, window `main`, security policy, open-URL rule, icon.
//
// Nothing here is read from a file or the environment; changing a value means a new build.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/open_url_rule.hpp"
#include "shell/window/window_config.hpp"
#include "shell/window/window_icon.hpp"

namespace orvex::shell {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  OpenUrlRule open_url;
  std::optional<RgbaIcon> default_window_icon;

  // The definition of window `label`, if there is one.
  const WindowConfig* window(std::string_view label) const;
};

inline constexpr std::string_view kMainWindowLabel = "main";

// Builds the context from the compiled-in values. Fails only when one of them does not parse
// (the version, the open-URL pattern).
std::expected<ApplicationContext, std::string> generated_context();

}  // namespace orvex::shell
