#include "shell/setup/app_context.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/error/try.hpp"
#include "base/text/dotted_version.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/content_policy.hpp"

namespace orvex::shell {

const WindowConfig* ApplicationContext::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

namespace {

WindowConfig main_window_config() {
  WindowConfig w;
  w.label = std::string(kMainWindowLabel);
  w.url = "index.html";
  w.title = std::string(build::product_name);
  w.width = 1280;
  w.height = 800;
  w.min_width = 1100;
  w.min_height = 700;
  w.center = true;
  w.visible = false;
  w.decorations = false;
  return w;
}

}  // namespace

std::expected<ApplicationContext, std::string> generated_context() {
  const std::string version(build::version);
  if (!text::parse_dotted_version(version) || std::count(version.begin(), version.end(), '.') < 2)
    return std::unexpected(fmt::format("invalid version \"{}\"", version));

  auto rule = ORVEX_TRY(OpenUrlRule::compile(open_url_pattern()));

  ApplicationContext context{
      .product_name = std::string(build::product_name),
      .version = version,
      .identifier = std::string(build::app_identifier),
      .package = {.name = std::string(build::product_name),
                  .version = version,
                  .description = std::string(build::product_name),
                  .package_name = "orvex-ulmar-launcher"},
      .windows = {main_window_config()},
      .content_security_policy = configured_content_security_policy(),
      .open_url = std::move(rule),
      .default_window_icon = default_window_icon(),
  };
  return context;
}

}  // namespace orvex::shell
