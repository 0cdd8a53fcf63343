// The claims of a custom login token: its decoded middle segment. Only read; whether the token is
// acceptable (type, user name, expiry) is the token check's business.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

struct JwtClaims {
  std::string sub;          // player name; may be empty here
  std::int64_t exp = 0;     // seconds since 1970, negative values kept
  std::string type;         // only "custom" is accepted by the check
  std::optional<std::string> email;
  std::optional<std::string> role;
};
ORVEX_RECORD(JwtClaims, "JwtClaims",
             field("sub", &JwtClaims::sub, required),
             field("exp", &JwtClaims::exp, required),
             field("type", &JwtClaims::type, required),
             field("email", &JwtClaims::email, optional),
             field("role", &JwtClaims::role, optional))

// `payload` is the decoded, UTF-8 checked payload text.
std::expected<JwtClaims, std::string> visit_jwt_claims(std::string_view payload);

}  // namespace orvex::records
