// What validate_custom_token answers about a stored custom login token.
#pragma once

#include <cstdint>
#include <string>

#include "base/records/record.hpp"

namespace orvex::token {

struct CustomTokenValidation {
  std::string username;               // the `sub` claim
  std::string expiresAt;              // RFC 3339 with +00:00, or "unknown"
  bool valid = false;                 // expiry later than now
  std::int64_t remainingSeconds = 0;  // expiry minus now when positive, else 0
};
ORVEX_RECORD(CustomTokenValidation, "CustomTokenValidation",
             field("username", &CustomTokenValidation::username, required),
             field("expiresAt", &CustomTokenValidation::expiresAt, required),
             field("valid", &CustomTokenValidation::valid, required),
             field("remainingSeconds", &CustomTokenValidation::remainingSeconds, required))

}  // namespace orvex::token
