// The steps every update query shares: the server's Date against our clock, the status of the
// answer, and the query itself (steps in that order, then the body read as an update record).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/update/update_settings.hpp"
#include "base/platform/clock.hpp"
#include "base/records/server_update.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_headers.hpp"

namespace orvex::update {

// More than this between the server's Date and our clock refuses the answer.
inline constexpr long long kMaxClockSkewSeconds = 300;

// No Date header, or one that is not visible ASCII text, passes; an unreadable date or a skew above
// 300 s fails with its French text.
std::expected<void, std::string> check_clock_skew(const http::HttpHeaders& headers,
                                                  const platform::Clock& clock = platform::system_clock());

// 2xx passes; 404 names the platform; any other status is shown by number.
std::expected<void, std::string> check_update_status(long status, std::string_view platform);

// "<base>/api/updates?platform=<platform>"
std::string update_query_url(const UpdateSettings& settings);

// GET the update record on `client`: transport (the update's words for its redirect refusals),
// clock, status, then the body, each failure in its own words.
std::expected<records::ServerUpdateResponse, std::string> query_update_record(const http::HttpClient& client,
                                                                              const UpdateSettings& settings);

}  // namespace orvex::update
