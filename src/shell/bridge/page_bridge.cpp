#include "shell/bridge/page_bridge.hpp"

#include <string_view>
#include <utility>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/log_target.hpp"
#include "shell/bridge/page_assets.hpp"

namespace orvex::shell {

namespace {

// The page's half of the bridge. It keeps its own references to what it uses, so that a page script
// replacing JSON, CustomEvent or the message handler later changes nothing here.
constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.orvex;
  if (!channel || window.__ORVEX_IPC__) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const HostEvent = CustomEvent;
  const emit = window.dispatchEvent.bind(window);
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = stringify(args === undefined || args === null ? {} : args);
      } catch (error) {
        return Promise.reject(String(error));
      }
      return post({ cmd: String(cmd), args: text }).then((answer) => parse(answer));
    },
    dispatch(event, payload) {
      emit(new HostEvent('orvex:native-event', { detail: { event, payload } }));
    },
  });
  Object.defineProperty(window, '__ORVEX_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
})();
)js";

// Runs `job` on the GTK loop's thread: at once when called there, else queued to it.
void run_on_loop(std::move_only_function<void()> job) {
  using Job = std::move_only_function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Job(std::move(job)), [](gpointer data) { delete static_cast<Job*>(data); });
}

// One pending reply; WebKit objects are released on the loop's thread only.
struct ReplyHolder {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  ReplyHolder(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ReplyHolder(const ReplyHolder&) = delete;
  ReplyHolder& operator=(const ReplyHolder&) = delete;
  ~ReplyHolder() {
    auto release = [reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (g_main_context_is_owner(g_main_context_default())) {
      release();
    } else {
      run_on_loop(release);
    }
  }

  void send(const commands::Answer& answer) {
    if (!answer) {
      webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
      return;
    }
    const std::string text = json::to_compact(*answer);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

std::string member_text(JSCValue* object, const char* name, bool* present) {
  *present = false;
  if (!jsc_value_is_object(object)) return {};
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::string text;
  if (member && jsc_value_is_string(member)) {
    char* raw = jsc_value_to_string(member);
    text = raw;
    g_free(raw);
    *present = true;
  }
  if (member) g_object_unref(member);
  return text;
}

commands::Responder responder_for(std::unique_ptr<ReplyHolder> holder) {
  return [holder = std::move(holder)](commands::Answer answer) mutable {
    run_on_loop([holder = std::move(holder), answer = std::move(answer)]() mutable { holder->send(answer); });
  };
}

bool first_message_seen = false;

}  // namespace

struct PageBridge::Message {
  std::string command;
  std::string args;
  std::unique_ptr<ReplyHolder> reply;
};

const char* bridge_script() { return kBridgeScript; }

bool is_page_origin_uri(const char* uri) {
  const std::string prefix = std::string(kPageOrigin) + "/";
  return uri && std::string_view(uri).starts_with(prefix);
}

PageBridge::PageBridge(WebKitWebView* view, std::string window_label, PageCallHandler handler)
    : view_(view), window_label_(std::move(window_label)), handler_(std::move(handler)) {}

std::shared_ptr<PageBridge> PageBridge::attach(WebKitWebView* view, std::string window_label, PageCallHandler handler) {
  std::shared_ptr<PageBridge> bridge(new PageBridge(view, std::move(window_label), std::move(handler)));
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view_));

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const char* const allowed[] = {"orvex://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeChannelName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeChannelName;
  // The content manager keeps the bridge alive as long as it can deliver messages to it.
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(&PageBridge::on_message),
                        new std::shared_ptr<PageBridge>(bridge),
                        [](gpointer data, GClosure*) {
                          auto* held = static_cast<std::shared_ptr<PageBridge>*>(data);
                          if ((*held)->view_)
                            g_object_remove_weak_pointer(G_OBJECT((*held)->view_),
                                                         reinterpret_cast<gpointer*>(&(*held)->view_));
                          delete held;
                        },
                        GConnectFlags(0));
  g_signal_connect(view, "load-changed", G_CALLBACK(&PageBridge::on_load_changed), bridge.get());
  return bridge;
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer data) {
  (*static_cast<std::shared_ptr<PageBridge>*>(data))->receive(message, reply);
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document starts without listeners.
  if (event == WEBKIT_LOAD_STARTED) static_cast<PageBridge*>(data)->listeners_.clear();
}

void PageBridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Checked now, for this very message: the view may have left our origin since it was set up.
  if (!view_ || !is_page_origin_uri(webkit_web_view_get_uri(view_))) {
    log::warn(kShellLogTarget, "page message from a foreign page refused");
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return;
  }
  if (!first_message_seen) {
    first_message_seen = true;
    log::debug(kShellLogTarget, "page script running");
  }
  bool has_command = false, has_args = false;
  Message call{member_text(message, "cmd", &has_command), member_text(message, "args", &has_args),
               std::make_unique<ReplyHolder>(reply, jsc_value_get_context(message))};
  if (!has_command || !has_args) {
    webkit_script_message_reply_return_error_message(reply, "invalid page message");
    return;
  }
  if (handling_) {
    waiting_.push_back(std::move(call));
    return;
  }
  handling_ = true;
  handle(std::move(call));
  while (!waiting_.empty()) {
    Message next = std::move(waiting_.front());
    waiting_.pop_front();
    handle(std::move(next));
  }
  handling_ = false;
}

void PageBridge::handle(Message message) {
  auto args = json::parse(message.args);
  if (!args) {
    message.reply->send(std::unexpected("invalid args for command " + message.command + ": " + args.error().to_string()));
    return;
  }
  handler_(commands::Invocation{std::move(message.command), std::move(*args), window_label_,
                                responder_for(std::move(message.reply))});
}

void PageBridge::emit(std::string event, const json::Value& payload) {
  if (!listeners_.listened(event)) return;
  run_on_loop([weak = weak_from_this(), event = std::move(event), text = json::to_compact(payload)] {
    auto self = weak.lock();
    if (!self || !self->view_ || !is_page_origin_uri(webkit_web_view_get_uri(self->view_))) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", event.c_str());
    g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
    constexpr std::string_view body = "window.__ORVEX_IPC__.dispatch(event, JSON.parse(payload));";
    webkit_web_view_call_async_javascript_function(self->view_, body.data(), gssize(body.size()),
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  });
}

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (is_page_origin_uri(uri)) return FALSE;
  // Outside links open in the system browser through the URL opener, never in this window.
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  log::warn(kShellLogTarget, "navigation away from the page refused: {}://{}",
            parsed && g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "?",
            parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
  if (parsed) g_uri_unref(parsed);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void refuse_outside_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace orvex::shell
