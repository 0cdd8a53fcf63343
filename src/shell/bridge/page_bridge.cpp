#include "shell/bridge/page_bridge.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/error.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "shell/bridge/page_assets.hpp"
#include "shell/gtk/callback_data.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "base/logging/targets.hpp"
#include "shell/gtk/main_loop.hpp"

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
  const HostError = Error;
  const emit = window.dispatchEvent.bind(window);
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = stringify(args === undefined || args === null ? {} : args);
      } catch (error) {
        return Promise.reject(String(error));
      }
      // The host answers with the JSON text of the result, or with {error} for a refusal.
      return post({ cmd: String(cmd), args: text }).then((answer) => {
        if (typeof answer === 'string') return parse(answer);
        throw new HostError(String(answer.error));
      });
    },
    dispatch(event, payload) {
      emit(new HostEvent('orvex:native-event', { detail: { event, payload } }));
    },
  });
  Object.defineProperty(window, '__ORVEX_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
})();
)js";

using ReplyRef = GHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// A JS string of `text` (UTF-8) in `context`, read with its length.
JSCValue* js_string(JSCContext* context, std::string_view text) {
  GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
  return jsc_value_new_string_from_bytes(context, bytes.get());
}

// One pending reply. WebKit's objects are released on the loop's thread, wherever the last owner of
// the reply lets go of it (a worker that dropped its answer, say).
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(gobject_ref(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    run_on_main_loop([reply = std::move(reply_), context = std::move(context_)] {});
  }

  // A refusal goes back as the value {error: text}, which the page's half turns into the Error its
  // call fails with, rather than through the reply's error message: that one is a C string, and an
  // error text keeps every character it holds, a NUL included.
  void send(const commands::Answer& answer) {
    assert_on_main_loop();
    if (!answer) {
      GObjectPtr<JSCValue> refusal(jsc_value_new_object(context_.get(), nullptr, nullptr));
      GObjectPtr<JSCValue> text(js_string(context_.get(), answer.error()));
      jsc_value_object_set_property(refusal.get(), "error", text.get());
      webkit_script_message_reply_return_value(reply_.get(), refusal.get());
      return;
    }
    GObjectPtr<JSCValue> value(js_string(context_.get(), json::to_compact(*answer)));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  ReplyRef reply_;
  GObjectPtr<JSCContext> context_;
};

// The string member `name` of `object`; none when it is missing or not a string.
GObjectPtr<JSCValue> string_member(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return nullptr;
  GObjectPtr<JSCValue> member(jsc_value_object_get_property(object, name));
  if (!member || !jsc_value_is_string(member.get())) return nullptr;
  return member;
}

// The UTF-8 bytes of a well-formed string, every one of them: NULs are characters like any other.
std::string utf8_of(JSCValue* string) {
  GBytesPtr bytes(jsc_value_to_string_as_bytes(string));
  gsize size = 0;
  const auto* data = static_cast<const char*>(bytes ? g_bytes_get_data(bytes.get(), &size) : nullptr);
  return data ? std::string(data, size) : std::string();
}

// What precedes the first unpaired surrogate of a string, or null when it has none.
constexpr const char* kBeforeUnpairedSurrogate =
    "(s) => { const at = s.search(/\\p{Cs}/u); return at < 0 ? null : s.slice(0, at); }";

// A text the page sent, whole. A string that is not well-formed UTF-16 (a surrogate without its
// pair) has no UTF-8 form, and JSC's conversion would stop there: it is refused with the JSON
// reader's message for invalid text, placed at that surrogate.
std::expected<std::string, json::Error> page_text(JSCValue* string) {
  GObjectPtr<JSCValue> well_formed(jsc_value_object_invoke_method(string, "isWellFormed", G_TYPE_NONE));
  if (well_formed && jsc_value_is_boolean(well_formed.get()) && jsc_value_to_boolean(well_formed.get())) {
    return utf8_of(string);
  }
  GObjectPtr<JSCValue> find(jsc_context_evaluate(jsc_value_get_context(string), kBeforeUnpairedSurrogate, -1));
  GObjectPtr<JSCValue> prefix(find ? jsc_value_function_call(find.get(), JSC_TYPE_VALUE, string, G_TYPE_NONE)
                                   : nullptr);
  if (prefix && jsc_value_is_null(prefix.get())) return utf8_of(string);
  std::string message(json::message_of(json::ErrorCode::invalid_unicode_code_point));
  if (!prefix || !jsc_value_is_string(prefix.get())) return std::unexpected(json::Error{std::move(message)});
  const std::string before = utf8_of(prefix.get());
  json::Error error = json::error_at(before, before.size(), std::move(message));
  ++error.column;  // the surrogate's own column: the reader counts the character it stopped at
  return std::unexpected(std::move(error));
}

commands::Responder responder_for(std::unique_ptr<PendingReply> reply) {
  return [reply = std::move(reply)](commands::Answer answer) mutable {
    run_on_main_loop([reply = std::move(reply), answer = std::move(answer)]() mutable { reply->send(answer); });
  };
}

bool first_message_seen = false;

}  // namespace

struct PageBridge::Message {
  std::string command;
  std::expected<std::string, json::Error> args;  // the argument text, or why it is no text
  std::unique_ptr<PendingReply> reply;
};

const char* bridge_script() { return kBridgeScript; }

bool is_page_origin_uri(const char* uri) {
  const std::string prefix = std::string(kPageOrigin) + "/";
  return uri && std::string_view(uri).starts_with(prefix);
}

PageBridge::PageBridge(runtime::PassKey<PageBridge>, WebKitWebView* view, std::string window_label, PageCallHandler handler)
    : view_(view), window_label_(std::move(window_label)), handler_(std::move(handler)) {}

PageBridge::~PageBridge() { assert_on_main_loop(); }

std::shared_ptr<PageBridge> PageBridge::attach(WebKitWebView* view, std::string window_label, PageCallHandler handler) {
  assert_on_main_loop();
  auto bridge = std::make_shared<PageBridge>(runtime::PassKey<PageBridge>(), view, std::move(window_label), std::move(handler));

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const char* const allowed[] = {"orvex://localhost/*", nullptr};
  GHandle<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeChannelName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeChannelName;
  // The content manager keeps the bridge alive as long as it can deliver messages to it.
  signal_connect_owned(manager, signal.c_str(), G_CALLBACK(&PageBridge::on_message), bridge);
  signal_connect_owned(view, "load-changed", G_CALLBACK(&PageBridge::on_load_changed), bridge->weak_from_this());
  return bridge;
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer data) {
  CallbackData<std::shared_ptr<PageBridge>>::of(data)->receive(message, reply);
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document starts without listeners.
  if (event != WEBKIT_LOAD_STARTED) return;
  if (auto self = CallbackData<std::weak_ptr<PageBridge>>::of(data).lock()) self->listeners_.clear();
}

void PageBridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  assert_on_main_loop();
  // Checked now, for this very message: the view may have left our origin since it was set up.
  auto view = view_.get();
  if (!view || !is_page_origin_uri(webkit_web_view_get_uri(view.get()))) {
    log::warn(log::kShellTarget, "page message from a foreign page refused");
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return;
  }
  if (!first_message_seen) {
    first_message_seen = true;
    log::debug(log::kShellTarget, "page script running");
  }
  const auto command_value = string_member(message, "cmd");
  const auto args_value = string_member(message, "args");
  if (!command_value || !args_value) {
    webkit_script_message_reply_return_error_message(reply, "invalid page message");
    return;
  }
  auto command = page_text(command_value.get());
  if (!command) {
    const std::string refusal = "invalid page message: " + command.error().message;
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return;
  }
  Message call{std::move(*command), page_text(args_value.get()),
               std::make_unique<PendingReply>(reply, jsc_value_get_context(message))};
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
  auto args = message.args ? json::parse(*message.args) : std::unexpected(message.args.error());
  if (!args) {
    message.reply->send(std::unexpected("invalid args for command " + message.command + ": " + args.error().to_string()));
    return;
  }
  handler_(commands::Invocation{std::move(message.command), std::move(*args), window_label_,
                                responder_for(std::move(message.reply))});
}

void PageBridge::emit(std::string event, const json::Value& payload) {
  // The listeners are the loop's: whether the page listens is asked there, when the event arrives.
  run_on_main_loop([weak = weak_from_this(), event = std::move(event), text = json::to_compact(payload)] {
    auto self = weak.lock();
    if (!self || !self->listeners_.listened(event)) return;
    auto view = self->view_.get();
    if (!view || !is_page_origin_uri(webkit_web_view_get_uri(view.get()))) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", event.c_str());
    g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
    constexpr std::string_view body = "window.__ORVEX_IPC__.dispatch(event, JSON.parse(payload));";
    webkit_web_view_call_async_javascript_function(view.get(), body.data(), gssize(body.size()),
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
  GUriPtr parsed(uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr);
  log::warn(log::kShellTarget, "navigation away from the page refused: {}://{}",
            parsed && g_uri_get_scheme(parsed.get()) ? g_uri_get_scheme(parsed.get()) : "?",
            parsed && g_uri_get_host(parsed.get()) ? g_uri_get_host(parsed.get()) : "");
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

namespace orvex::shell {

void EventTarget::attach(std::weak_ptr<PageBridge> bridge) {
  std::lock_guard lock(mutex_);
  bridge_ = std::move(bridge);
}

commands::EventSink EventTarget::sink(std::shared_ptr<EventTarget> target, std::string window_label) {
  return [target = std::move(target), window_label = std::move(window_label)](std::string_view event,
                                                         const json::Value& payload) -> std::expected<void, std::string> {
    std::shared_ptr<PageBridge> bridge;
    {
      std::lock_guard lock(target->mutex_);
      bridge = target->bridge_.lock();
    }
    if (!bridge) return std::unexpected("window " + window_label + " has no page to send " + std::string(event) + " to");
    bridge->emit(std::string(event), payload);
    return {};
  };
}

}  // namespace orvex::shell
