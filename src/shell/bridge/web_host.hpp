// The web side of the shell: one WebKit context with the page scheme, and the one place that
// builds the web view of window `main` together with its content manager (where the page bridge
// attaches).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge/page_bridge.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace orvex::shell {

struct WebHostOptions {
  // The view is handed to a WebDriver session (automation builds, --automation only).
  bool automation = false;
};

class WebHost {
 public:
  // `content_security_policy` is sent with every HTML page of the page scheme.
  WebHost(std::string content_security_policy, WebHostOptions options);

  WebKitWebContext* web_context() const { return context_.get(); }
  bool automation() const { return options_.automation; }

  // Builds the view of window `main` with its own content manager and the page bridge (calls go
  // to `calls`), refuses navigation away from the page, and starts loading it.
  struct MainView {
    GObjectPtr<WebKitWebView> view;
    std::shared_ptr<PageBridge> bridge;
  };
  MainView create_main_web_view(PageCallHandler calls);

 private:
  WebHostOptions options_;
  GObjectPtr<WebKitWebContext> context_;
};

// The address of the entry page.
inline constexpr const char* kPageEntryUrl = "orvex://localhost/";

}  // namespace orvex::shell
