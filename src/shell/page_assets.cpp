/*
 * Keeps a small page and its script as string constants and finds them by request path in a fixed
 * table. The views in a returned asset point into those constants, so they stay valid for the
 * whole run.
 */
#include "shell/page_assets.hpp"

#include <array>

namespace orvex::shell {

namespace {

constexpr std::string_view kIndexHtml = R"(<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Orvex Ulmar Launcher</title>
<style>
  html, body { margin: 0; height: 100%; background: #14110c; color: #e9d9a6; font: 16px sans-serif; }
  body { display: flex; align-items: center; justify-content: center; }
</style>
<script src="/main.js"></script>
</head>
<body><p id="status">Orvex Ulmar Launcher</p></body>
</html>
)";

// Tells the host that the page's scripts run; the host answers with its version.
constexpr std::string_view kMainJs = R"(window.__ORVEX_PAGE__ = { started: performance.now() };
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvex;
if (channel) {
  channel.postMessage({ cmd: "page_ready" }).then((version) => { window.__ORVEX_PAGE__.version = version; });
}
)";

// The HTML loads "/main.js" by this path, so the two must change together.
constexpr std::array kAssets{
    PageAsset{"/index.html", "text/html", kIndexHtml},
    PageAsset{"/main.js", "text/javascript", kMainJs},
};

}  // namespace

std::optional<PageAsset> find_page_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  // The match is exact: "/main.js" is found, while "/Main.js" or "/main.js?v=1" gives nullopt.
  for (const auto& asset : kAssets)
    if (asset.path == path) return asset;
  return std::nullopt;
}

}  // namespace orvex::shell
