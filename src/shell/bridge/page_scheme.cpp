#include "shell/bridge/page_scheme.hpp"

#include <memory>
#include <string_view>

#include "app/assets/decode.hpp"
#include "app/assets/lookup.hpp"
#include "app/assets/security_policy.hpp"
#include "base/logging/log.hpp"
#include "shell/gtk/log_target.hpp"
#include "shell/bridge/page_assets.hpp"

namespace orvex::shell {

namespace {

struct SchemeData {
  std::string policy;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const SchemeData*>(data);
  // Only orvex://localhost/… is the page; any other host of the scheme is nothing.
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(kPageOrigin) + "/";
  if (!uri.starts_with(prefix)) return finish_not_found(request);

  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = assets::lookup(path && *path ? path : "/");
  if (!asset) return finish_not_found(request);
  auto body = assets::decode(*asset);
  if (!body) {
    log::error(kShellLogTarget, "page asset {} unreadable: {}", asset->path, body.error());
    return finish_not_found(request);
  }

  // The response owns the decoded bytes.
  auto* owned = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  const gint64 size = gint64(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  const std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The header list replaces the response's own content type: it is repeated there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (content_type.starts_with("text/html")) {
    const std::string policy = assets::security_policy_header(scheme->policy, asset->path);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void drop_scheme_data(gpointer data) { std::unique_ptr<SchemeData>(static_cast<SchemeData*>(data)); }

}  // namespace

void register_page_scheme(WebKitWebContext* context, std::string policy) {
  const std::string scheme(kPageScheme);
  auto data = std::make_unique<SchemeData>(SchemeData{std::move(policy)});
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), handle_request, data.release(), drop_scheme_data);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace orvex::shell
