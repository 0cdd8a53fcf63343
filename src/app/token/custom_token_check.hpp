// The offline check of a stored custom login token (a JSON Web Token sealed by the vault): only the
// payload is read; header and signature are not looked at, so this tells whether the token is well
// formed, of type custom, names a user and has not expired — not whether it is genuine.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "app/token/custom_token_validation.hpp"

namespace orvex::token {

// The clear token at Unix second `now`. Errors, in the order checked:
//   "JWT invalide : mauvais nombre de segments", "Décodage base64 échoué: {}",
//   "JWT payload UTF-8 invalide: {}", "JWT payload JSON invalide: {}",
//   "JWT invalide : type incorrect (attendu 'custom')", "JWT invalide : sub (username) manquant"
std::expected<CustomTokenValidation, std::string> read_custom_token(std::string_view jwt, std::int64_t now);

// A token sealed under the key of `data_dir`: the vault's errors pass through unchanged, then those
// of read_custom_token.
std::expected<CustomTokenValidation, std::string> check_custom_token(
    std::string_view blob_text, const platform::DataDir& data_dir,
    const platform::Clock& clock = platform::system_clock());

// The command body of validate_custom_token.
std::expected<CustomTokenValidation, std::string> validate_custom_token(
    std::string_view blob_text, const platform::DataDir& data_dir,
    const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::token
