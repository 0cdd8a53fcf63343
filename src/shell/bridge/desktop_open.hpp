// Handing a URL or a folder to the desktop's default handler (xdg-open, looked up on PATH).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvex::shell {

// Starts the handler detached: no terminal, stdin from /dev/null, none of our descriptors. Does not
// wait for it; the error is why it could not be started.
std::expected<void, std::string> open_with_desktop_handler(std::string_view target);

}  // namespace orvex::shell
