/*
 * Builds the web context and, on request, the main view that loads the entry page. The constructor
 * registers the page scheme on the context, so the scheme is known before a view made here asks
 * for its address. The view gets its bridge, its navigation rule and its signal handlers first,
 * and loading starts last. The signal handlers only log: they carry no data and change no state.
 */
#include "shell/bridge/web_host.hpp"

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "shell/bridge/page_scheme.hpp"

namespace orvex::shell {

namespace {

// FALSE leaves the failure to WebKit's default handling; this handler only adds a log line.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  log::warn(log::kShellTarget, "page load failed: {}: {}", uri ? uri : "", error ? error->message : "");
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) log::debug(log::kShellTarget, "page loaded: {}", webkit_web_view_get_uri(view));
}

// Only a crash has its own wording; the other reasons share the second text.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  log::warn(log::kShellTarget, "web process ended ({})",
            reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or terminated");
}

}  // namespace

WebHost::WebHost(std::string content_security_policy, WebHostOptions options)
    : options_(options), context_(webkit_web_context_new()) {
  // One page, no browsing history: the smallest cache model.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(context_.get(), std::move(content_security_policy));
  if (options_.automation) webkit_web_context_set_automation_allowed(context_.get(), TRUE);
}

WebHost::MainView WebHost::create_main_web_view(PageCallHandler calls) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  // The page is a plain document: software drawing starts faster than bringing up GL, which the
  // launcher's page never needs.
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The context, the content manager and the automation flag can be set only while the object is
  // constructed, hence g_object_new. The new view has a floating reference, which the sink turns
  // into one we own.
  auto view = gobject_ref_sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                             //
                                                            "web-context", context_.get(),                   //
                                                            "user-content-manager", manager.get(),           //
                                                            "settings", settings.get(),                      //
                                                            "is-controlled-by-automation", options_.automation,  //
                                                            nullptr)));
  // Bridge, navigation rule and handlers must be in place before the load below, or the page's
  // first calls and events could be missed.
  auto bridge = PageBridge::attach(view.get(), "main", std::move(calls));
  refuse_outside_navigation(view.get());
  g_signal_connect(view.get(), "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  webkit_web_view_load_uri(view.get(), kPageEntryUrl);
  // The local references to the manager and the settings end here; the view keeps its own.
  return {std::move(view), std::move(bridge)};
}

}  // namespace orvex::shell
