// Automation mode (only in builds with ORVEX_AUTOMATION, only with --automation): a WebDriver
// session drives the real window `main` and its page.
#pragma once

#if ORVEX_AUTOMATION

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace orvex::shell {

inline constexpr const char* kAutomationFlag = "--automation";

struct AutomationTarget {
  std::string name;
  std::string version;
  // The view of window `main` (created controlled by automation), or null before it exists.
  std::function<WebKitWebView*()> main_view;
};

// Answers each session started on `context` with the view of window `main`.
void serve_automation_sessions(WebKitWebContext* context, AutomationTarget target);

}  // namespace orvex::shell

#endif
