#include "shell/setup/automation.hpp"

#if ORVEX_AUTOMATION

#include <vector>

#include "base/logging/log.hpp"
#include "base/text/dotted_version.hpp"
#include "shell/gtk/callback_data.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "base/logging/targets.hpp"

namespace orvex::shell {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  const AutomationTarget& target = CallbackData<AutomationTarget>::of(data);
  return target.main_view ? target.main_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const AutomationTarget& target = CallbackData<AutomationTarget>::of(data);
  GHandle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), target.name.c_str());
  const auto parts = text::parse_dotted_version(target.version).value_or(std::vector<std::uint64_t>{});
  auto part = [&](std::size_t i) { return i < parts.size() ? guint64(parts[i]) : guint64(0); };
  webkit_application_info_set_version(info.get(), part(0), part(1), part(2));
  webkit_automation_session_set_application_info(session, info.get());
  // The context's handler owns the target and outlives every session.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
  log::info(log::kShellTarget, "automation session started");
}

}  // namespace

void serve_automation_sessions(WebKitWebContext* context, AutomationTarget target) {
  signal_connect_owned(context, "automation-started", G_CALLBACK(on_automation_started), std::move(target));
}

}  // namespace orvex::shell

#endif
