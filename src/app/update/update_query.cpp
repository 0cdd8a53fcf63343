/*
 * Asks the backend for the update record of one platform and turns each failure into a French text
 * for the user. The URL is built from the settings, the request is sent, and the reply passes the
 * clock and status checks before its body is parsed; the first failure ends the query. Nothing is
 * kept between calls.
 */
#include "app/update/update_query.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "app/update/update_url.hpp"
#include "base/error/try.hpp"
#include "base/records/record.hpp"
#include "net/http/rfc2822_date.hpp"

namespace orvex::update {

std::expected<void, std::string> check_clock_skew(const http::HttpHeaders& headers, const platform::Clock& clock) {
  const auto date = http::readable_date_header(headers);
  if (!date) return {};
  auto server = http::parse_rfc2822_date(*date);
  if (!server) return std::unexpected(fmt::format("Header Date serveur invalide: {}", server.error()));
  // The cast drops fractions of a second, so 300.9 s counts as 300 and still passes, while 301 s
  // is refused.
  const auto skew = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - *server).count();
  // A clock ahead of the server and one behind it are treated alike.
  const long long seconds = std::llabs(skew);
  if (seconds > kMaxClockSkewSeconds) {
    return std::unexpected(fmt::format(
        "Horloge système décalée de plus de 5 minutes ({}s). Corrigez la date/heure Windows/macOS avant de vérifier "
        "ou installer les mises à jour.",
        seconds));
  }
  return {};
}

std::expected<void, std::string> check_update_status(long status, std::string_view platform) {
  if (status >= 200 && status <= 299) return {};
  if (status == 404) {
    return std::unexpected(fmt::format(
        "Plateforme non supportée : aucun build n'est disponible pour {} (le serveur a répondu 404).", platform));
  }
  return std::unexpected(fmt::format("Le serveur de mise à jour a répondu avec une erreur (HTTP {}).", status));
}

std::string update_query_url(const UpdateSettings& settings) {
  // Both values go in unchanged: the base must not end in a slash, and the platform must need no
  // URL escaping.
  return fmt::format("{}/api/updates?platform={}", settings.base_url, settings.platform);
}

std::expected<records::ServerUpdateResponse, std::string> query_update_record(const http::HttpClient& client,
                                                                              const UpdateSettings& settings) {
  auto answer = client.request({.url = update_query_url(settings)});
  // A reply past the client's ceiling is a body that cannot be read as a record.
  if (!answer && answer.error().kind == http::HttpErrorKind::too_large) {
    return std::unexpected(fmt::format("Réponse invalide: {}", answer.error().message));
  }
  if (!answer) return std::unexpected(fmt::format("Serveur injoignable: {}", update_transport_text(answer.error())));
  // The clock goes before the status, so a 404 or 500 with a skewed Date reports the clock, which
  // the user can correct.
  ORVEX_TRY(check_clock_skew(answer->headers, *settings.clock));
  ORVEX_TRY(check_update_status(answer->status, settings.platform));
  auto record = records::read_from_text<records::ServerUpdateResponse>(answer->body);
  if (!record) return std::unexpected(fmt::format("Réponse invalide: {}", record.error()));
  return record;
}

}  // namespace orvex::update
