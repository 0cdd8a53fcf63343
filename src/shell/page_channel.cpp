/*
 * Connects the page's script messages to a host handler that answers through a reply object.
 * Attaching registers the channel name on the content manager and gives the signal connection an
 * owned record of the view and the handler. When a message arrives, the view's current address is
 * checked before the handler runs.
 */
#include "shell/page_channel.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "logging/log.hpp"
#include "shell/log_target.hpp"
#include "shell/page_assets.hpp"

namespace orvex::shell {

namespace {

struct Channel {
  WebKitWebView* view;  // not owned: the view owns its content manager, which owns this
  PageMessageHandler handler;
};

bool shows_our_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string prefix = std::string(kPageOrigin) + "/";
  return uri && std::string_view(uri).starts_with(prefix);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  if (!shows_our_page(channel->view)) {
    log::warn(kShellLogTarget, "page message from a foreign page refused");
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    // TRUE tells WebKit that the message is handled, also when the answer is an error.
    return TRUE;
  }
  channel->handler(message, reply);
  return TRUE;
}

// The temporary unique_ptr deletes the record at the end of the statement, when the signal's
// closure goes.
void drop_channel(gpointer data, GClosure*) { std::unique_ptr<Channel>(static_cast<Channel*>(data)); }

// A message that is no object, a missing member and a member that is no string all give empty
// text, so the caller needs just one comparison.
std::string member_text(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::string text;
  if (member && jsc_value_is_string(member)) {
    char* raw = jsc_value_to_string(member);
    text = raw;
    g_free(raw);
  }
  if (member) g_object_unref(member);
  return text;
}

}  // namespace

void attach_page_channel(WebKitUserContentManager* manager, WebKitWebView* view, PageMessageHandler handler) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kPageChannelName, nullptr);
  // The part after "::" is the signal's detail: only messages posted under this channel name reach
  // the handler.
  const std::string signal = std::string("script-message-with-reply-received::") + kPageChannelName;
  auto channel = std::make_unique<Channel>(Channel{view, std::move(handler)});
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), channel.release(), drop_channel,
                        GConnectFlags(0));
}

PageMessageHandler placeholder_page_handler(std::string version) {
  return [version = std::move(version)](JSCValue* message, WebKitScriptMessageReply* reply) {
    const std::string cmd = member_text(message, "cmd");
    if (cmd != "page_ready") {
      webkit_script_message_reply_return_error_message(reply, "unknown command");
      return;
    }
    log::debug(kShellLogTarget, "page script running");
    // The answer is created in the message's own script context; our reference to it is dropped
    // after the reply.
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), version.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
  };
}

}  // namespace orvex::shell
