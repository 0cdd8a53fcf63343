#include "shell/setup/automation.hpp"

#if ORVEX_AUTOMATION

#include <memory>
#include <vector>

#include "game/launch/launch_gate.hpp"
#include "base/logging/log.hpp"
#include "shell/gtk/log_target.hpp"

namespace orvex::shell {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  return target->main_view ? target->main_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  const auto parts = lib::parse_version_parts(target->version).value_or(std::vector<std::uint64_t>{});
  auto part = [&](std::size_t i) { return i < parts.size() ? guint64(parts[i]) : guint64(0); };
  webkit_application_info_set_version(info, part(0), part(1), part(2));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
  log::info(kShellLogTarget, "automation session started");
}

void drop_target(gpointer data, GClosure*) { std::unique_ptr<AutomationTarget>(static_cast<AutomationTarget*>(data)); }

}  // namespace

void serve_automation_sessions(WebKitWebContext* context, AutomationTarget target) {
  auto data = std::make_unique<AutomationTarget>(std::move(target));
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), data.release(), drop_target,
                        GConnectFlags(0));
}

}  // namespace orvex::shell

#endif
