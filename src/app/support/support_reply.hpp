// The backend's answer to a support upload: {"data": {"code", "message"}} on success, a top-level
// "message" (or only a status) on failure, in whatever charset its Content-Type names.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/support/support_records.hpp"

namespace orvex::support {

// The support code of a 2xx answer (the message defaults to "Logs transmis avec succès."), else the
// French refusal: the server's own message, or the missing data or code.
std::expected<records::SupportUploadResult, std::string> read_upload_reply(long status, std::string_view body,
                                                                           std::optional<std::string_view> content_type);

}  // namespace orvex::support
