// The page's one channel to the host and the host's events to the page.
//
// Page side: `window.__ORVEX_IPC__`, injected at document start in the top frame of our own origin
// only, with `invoke(cmd, args)` (a promise of the JSON answer) and `dispatch(event, payload)`.
// Calls travel as {cmd, args: JSON text} through one script-message handler with reply; answers
// come back as JSON text, refusals as {error: text}. Both texts of a call are read whole, and every
// text goes back whole. Every message is checked when it arrives: only a view showing our own
// origin is answered. Events are passed to the page as arguments of a fixed function, never written
// into script text.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/commands/app_handle.hpp"
#include "app/commands/invocation.hpp"
#include "base/json/value.hpp"
#include "base/runtime/pass_key.hpp"
#include "shell/bridge/event_listeners.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace orvex::shell {

// Handles one call; answers through the invocation's responder, from any thread.
using PageCallHandler = std::function<void(commands::Invocation call)>;

inline constexpr const char* kBridgeChannelName = "orvex";

// The script injected at document start.
const char* bridge_script();

// Lives on the loop's thread: only emit may be called from elsewhere.
class PageBridge : public std::enable_shared_from_this<PageBridge> {
 public:
  // Only attach builds one.
  PageBridge(runtime::PassKey<PageBridge>, WebKitWebView* view, std::string window_label, PageCallHandler handler);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Attaches to `view` (and its content manager) for window `window_label`; the view keeps the
  // bridge alive. Navigation is not restricted here (see refuse_outside_navigation).
  static std::shared_ptr<PageBridge> attach(WebKitWebView* view, std::string window_label, PageCallHandler handler);

  // Sends `event` with `payload` to the page, from any thread, when the page listens to it.
  void emit(std::string event, const json::Value& payload);

  EventListeners& listeners() { return listeners_; }

  struct Message;  // a call waiting while another is handled

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  void handle(Message message);

  GObjectWeak<WebKitWebView> view_;  // the view owns us, not the other way round
  std::string window_label_;
  PageCallHandler handler_;
  EventListeners listeners_;
  // A call handled on the loop's thread may run a nested loop (a dialog); calls that arrive
  // meanwhile wait here and are handled after it, in order.
  bool handling_ = false;
  std::deque<Message> waiting_;
};

// The bridge that page events go to: set on the loop's thread once window `main` exists, sent
// through from any thread. Before or after the window, an emission fails with a text.
class EventTarget {
 public:
  void attach(std::weak_ptr<PageBridge> bridge);
  // Sends to `target`'s bridge; the sink keeps the target alive, not the bridge.
  static commands::EventSink sink(std::shared_ptr<EventTarget> target, std::string window_label);

 private:
  std::mutex mutex_;
  std::weak_ptr<PageBridge> bridge_;
};

// Refuses every navigation of `view` away from our own origin and every new window.
void refuse_outside_navigation(WebKitWebView* view);

// Whether `uri` is a document of our own origin.
bool is_page_origin_uri(const char* uri);

}  // namespace orvex::shell
