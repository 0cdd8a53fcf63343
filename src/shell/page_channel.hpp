// The page's one channel to the host: window.webkit.messageHandlers.orvex.postMessage(…), answered
// through a promise. Messages are accepted only while the view shows our own page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace orvex::shell {

// Handles one message; must answer through `reply` (return value or error message).
using PageMessageHandler = std::function<void(JSCValue* message, WebKitScriptMessageReply* reply)>;

inline constexpr const char* kPageChannelName = "orvex";

// Registers the channel on `manager`; `view` is the view the manager belongs to.
void attach_page_channel(WebKitUserContentManager* manager, WebKitWebView* view, PageMessageHandler handler);

// What the stand-in page may ask: "page_ready" (answered with the version); anything else fails.
PageMessageHandler placeholder_page_handler(std::string version);

}  // namespace orvex::shell
