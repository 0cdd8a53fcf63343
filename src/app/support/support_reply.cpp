#include "app/support/support_reply.hpp"

#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/records/data_envelope.hpp"
#include "base/records/record.hpp"
#include "net/http/reply_text.hpp"

namespace orvex::records {

// The upload's answer is read loosely: a `data` of any shape, its code checked by hand below, so that
// a code of another type is the missing-code refusal rather than a type error.
ORVEX_DATA_ENVELOPE(SupportUploadReply, json::Value, "SupportUploadReply", none);

}  // namespace orvex::records

namespace orvex::support {

namespace {

std::string reply_error(long status, const std::string& body) {
  if (const auto parsed = json::parse(body); parsed && parsed->is_object()) {
    if (const auto message = parsed->string_member("message")) return std::string(*message);
  }
  return "Erreur serveur (" + std::to_string(status) + ")";
}

}  // namespace

std::expected<records::SupportUploadResult, std::string> read_upload_reply(long status, std::string_view body,
                                                                           std::optional<std::string_view> content_type) {
  const std::string text = http::decode_reply_text(body, content_type);
  if (status < 200 || status > 299) return std::unexpected(reply_error(status, text));

  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected("Réponse invalide: " + parsed.error().to_string());
  const auto envelope = records::read_from_value<records::SupportUploadReply>(*parsed);
  // A `data` that is there but null is a reply without a code, not a reply without data.
  if (!envelope || parsed->find("data") == nullptr) return std::unexpected("Réponse serveur sans données");
  const auto code = envelope->data ? envelope->data->string_member("code") : std::nullopt;
  if (!code) return std::unexpected("Code support absent de la réponse");
  return records::SupportUploadResult{
      std::string(*code), std::string(envelope->data->string_member("message").value_or("Logs transmis avec succès."))};
}

}  // namespace orvex::support
