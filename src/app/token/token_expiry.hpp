// Expiry arithmetic of a login token, over whole Unix seconds of any signed 64-bit value.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace orvex::token {

// Years -262143 to 262142: beyond them a date is written "unknown".
inline constexpr std::int64_t kFirstDatedSecond = -8334601228800;  // -262143-01-01T00:00:00
inline constexpr std::int64_t kLastDatedSecond = 8210266876799;    // 262142-12-31T23:59:59

// RFC 3339 in UTC with the +00:00 offset and no fraction; "unknown" outside the dated range.
std::string expires_at_text(std::int64_t exp);

// exp - now when positive, else 0; an exact difference beyond the 64-bit range answers its maximum.
std::int64_t remaining_seconds(std::int64_t exp, std::int64_t now);

// Whole seconds since 1970, rounded down (so instants before 1970 work too).
std::int64_t unix_seconds(std::chrono::system_clock::time_point t);

}  // namespace orvex::token
