/*
 * Unseals a stored token, takes its middle segment and turns the claims into the answer for the
 * page. The steps run from the outside in, each needing the one before: segments, base64, UTF-8,
 * JSON, then the claims themselves. An expired token is not an error: it comes back with valid set
 * to false.
 */
#include "app/token/custom_token_check.hpp"

#include <fmt/format.h>

#include "base/codec/base64.hpp"
#include "app/token/jwt_claims.hpp"
#include "app/token/token_expiry.hpp"
#include "app/vault/secret_buffer.hpp"
#include "app/vault/token_vault.hpp"
#include "app/vault/utf8_check.hpp"

namespace orvex::token {

std::expected<CustomTokenValidation, std::string> read_custom_token(std::string_view jwt, std::int64_t now) {
  // Exactly three pieces, empty ones counted: two dots.
  const std::size_t first_dot = jwt.find('.');
  const std::size_t second_dot = first_dot == std::string_view::npos ? first_dot : jwt.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos || jwt.find('.', second_dot + 1) != std::string_view::npos) {
    return std::unexpected(std::string("JWT invalide : mauvais nombre de segments"));
  }
  // For "aa.bbb.cc" the dots are at 2 and 6, so the payload is 3 characters from position 3.
  const std::string_view payload_segment = jwt.substr(first_dot + 1, second_dot - first_dot - 1);

  auto decoded = codec::decode_base64_token_segment(payload_segment);
  if (!decoded) return std::unexpected(fmt::format("Décodage base64 échoué: {}", decoded.error()));
  // A view into the decoded bytes, which must outlive the parsing below.
  const std::string_view payload(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  if (auto bad = vault::utf8_error(payload))
    return std::unexpected(fmt::format("JWT payload UTF-8 invalide: {}", *bad));

  auto claims = records::visit_jwt_claims(payload);
  if (!claims) return std::unexpected(fmt::format("JWT payload JSON invalide: {}", claims.error()));
  if (claims->type != "custom") return std::unexpected(std::string("JWT invalide : type incorrect (attendu 'custom')"));
  if (claims->sub.empty()) return std::unexpected(std::string("JWT invalide : sub (username) manquant"));

  // An expiry of 1000 seen at 940 leaves 60 seconds and is valid; at 1000 it leaves 0 and is not.
  const std::int64_t remaining = remaining_seconds(claims->exp, now);
  return CustomTokenValidation{
      .username = std::move(claims->sub),
      .expiresAt = expires_at_text(claims->exp),
      .valid = remaining > 0,
      .remainingSeconds = remaining,
  };
}

std::expected<CustomTokenValidation, std::string> check_custom_token(std::string_view blob_text,
                                                                     const platform::DataDir& data_dir,
                                                                     const platform::Clock& clock) {
  auto jwt = vault::decrypt_token_blob(blob_text, data_dir);
  if (!jwt) return std::unexpected(jwt.error());
  auto result = read_custom_token(*jwt, unix_seconds(clock.now()));
  // The clear token is wiped on success and failure alike, before returning. The result holds its
  // own strings, so it is unaffected.
  vault::wipe(*jwt);
  return result;
}

std::expected<CustomTokenValidation, std::string> validate_custom_token(std::string_view blob_text,
                                                                        const platform::DataDir& data_dir,
                                                                        const platform::Clock& clock) {
  return check_custom_token(blob_text, data_dir, clock);
}

}  // namespace orvex::token
