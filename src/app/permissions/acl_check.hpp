// The permission check made for every call from the page, before any handler runs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvex::permissions {

inline constexpr std::string_view kMainWindowLabel = "main";

// Whether the window labelled `window_label` holds a grant for `command` (an application command
// by its name, a platform command by its full "plugin:…|…" name). Exact and case-sensitive.
// Refused: "Command " + command + " not allowed by ACL" — also for a name no table knows, before
// the dispatcher could call it unknown. The caller has already made sure the call comes from the
// embedded page in the view's top frame: no other origin holds any grant.
std::expected<void, std::string> check_command_allowed(std::string_view window_label, std::string_view command);

// The refusal text.
std::string not_allowed_message(std::string_view command);

}  // namespace orvex::permissions
