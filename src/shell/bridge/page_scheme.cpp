/*
 * Answers the web view's requests for the page's scheme from the embedded assets. Registration
 * gives WebKit the policy as owned callback data, and the handler reads it back when a request
 * comes in. A request passes the origin check, the lookup and the decoding in turn, and a failure
 * at one of them ends it with a not-found error. Otherwise the decoded bytes go out as a stream
 * with status 200 and a header list of their own.
 */
#include "shell/bridge/page_scheme.hpp"

#include <string_view>

#include "app/assets/decode.hpp"
#include "app/assets/lookup.hpp"
#include "app/assets/security_policy.hpp"
#include "base/logging/log.hpp"
#include "shell/bridge/page_assets.hpp"
#include "shell/gtk/callback_data.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "base/logging/targets.hpp"

namespace orvex::shell {

namespace {

struct SchemeData {
  std::string policy;
};

// The load fails with a GIO error instead of getting a response with a 404 status.
void finish_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  const SchemeData& scheme = CallbackData<SchemeData>::of(data);
  // Only orvex://localhost/… is the page; any other host of the scheme is nothing.
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(kPageOrigin) + "/";
  if (!uri.starts_with(prefix)) return finish_not_found(request);

  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = assets::lookup(path && *path ? path : "/");
  if (!asset) return finish_not_found(request);
  auto body = assets::decode(*asset);
  if (!body) {
    log::error(log::kShellTarget, "page asset {} unreadable: {}", asset->path, body.error());
    return finish_not_found(request);
  }

  // The response owns the decoded bytes.
  CallbackData<std::string> owned(std::move(*body));
  // Pointer and size are read first because release() empties `owned`, and C++ does not fix the
  // order in which arguments are evaluated.
  const char* start = owned->data();
  const gsize size = owned->size();
  GBytesPtr bytes(g_bytes_new_with_free_func(start, size, CallbackData<std::string>::destroy, owned.release()));
  // The stream takes its own reference to the bytes and the response one to the stream, so the
  // local pointers may go when this returns.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), gint64(size)));
  const std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The header list replaces the response's own content type: it is repeated there.
  GHandle<SoupMessageHeaders, soup_message_headers_unref> headers(
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(headers.get(), "Content-Type", content_type.c_str());
  // A prefix test, so a type with parameters such as "text/html; charset=utf-8" gets the policy as
  // well.
  if (content_type.starts_with("text/html")) {
    const std::string policy = assets::security_policy_header(scheme.policy, asset->path);
    soup_message_headers_append(headers.get(), "Content-Security-Policy", policy.c_str());
  }
  soup_message_headers_append(headers.get(), "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());  // takes the list over
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, std::string policy) {
  const std::string scheme(kPageScheme);
  CallbackData<SchemeData> data(SchemeData{std::move(policy)});
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), handle_request, data.release(),
                                         CallbackData<SchemeData>::destroy);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace orvex::shell
