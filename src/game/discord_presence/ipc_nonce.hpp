// The nonce that ties a command to its reply: a fresh random UUID (version 4 form).
#pragma once

#include <string>

namespace orvex::discord_presence {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case hexadecimal.
std::string make_ipc_nonce();

}  // namespace orvex::discord_presence
