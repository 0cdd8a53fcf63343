/*
 * Fetches the manifest with one GET and turns a failure at any stage into a French message. The
 * tests run from the outside in: client, transport, HTTP status, record syntax, the envelope's
 * success flag, then its data. The body is parsed only after a 2xx status.
 */
#include "app/update/bootstrap_query.hpp"

#include <fmt/format.h>

#include "app/update/update_check.hpp"
#include "base/records/record.hpp"
#include "net/http/status_text.hpp"

namespace orvex::update {

std::expected<records::BootstrapManifest, std::string> fetch_bootstrap_manifest(const UpdateSettings& settings) {
  auto client = make_check_client(settings);
  if (!client) return std::unexpected(fmt::format("Erreur interne: {}", client.error()));
  auto answer = (*client)->request({.url = fmt::format("{}/api/updates", settings.base_url)});
  // An oversized body means the server did answer, so it gets the wording of an unreadable reply;
  // this test must stay ahead of the general one, which would call the server unreachable.
  if (!answer && answer.error().kind == http::HttpErrorKind::too_large) {
    return std::unexpected(fmt::format("Erreur de lecture de la reponse serveur: {}", answer.error().message));
  }
  if (!answer) {
    return std::unexpected(
        fmt::format("Impossible de contacter le serveur de mise a jour: {}", answer.error().message));
  }
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(fmt::format("Le serveur a repondu avec le statut {}", http::status_text(answer->status)));
  }
  auto reply = records::read_from_text<records::ApiResponse>(answer->body);
  if (!reply) return std::unexpected(fmt::format("Erreur de lecture de la reponse serveur: {}", reply.error()));
  if (!reply->success) return std::unexpected("Le serveur a indique une erreur (success=false)");
  if (!reply->data) return std::unexpected("Aucune donnee de mise a jour disponible");
  return std::move(*reply->data);
}

}  // namespace orvex::update
