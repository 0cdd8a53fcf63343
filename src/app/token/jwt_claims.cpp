/*
 * Parses the payload through the field table declared with JwtClaims.
 */
#include "app/token/jwt_claims.hpp"

namespace orvex::records {

std::expected<JwtClaims, std::string> visit_jwt_claims(std::string_view payload) {
  return read_from_text<JwtClaims>(payload);
}

}  // namespace orvex::records
