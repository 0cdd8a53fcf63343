/*
 * Checks the session token's form and places it in the game's environment list, leaving no other
 * copy in the buffer it came in. Old entries go first, so a launch without a token, or with a
 * refused one, never passes on an inherited value. The token is wiped on both the refused and the
 * accepted path.
 */
#include "game/launch/session_token.hpp"

#include <string.h>

#include <algorithm>
#include <cstddef>

#include "base/text/ascii.hpp"

namespace orvex::launch {

namespace {

inline constexpr std::size_t kMinTokenBytes = 80;
inline constexpr std::size_t kMaxTokenBytes = 1024;

bool token_byte(char c) {
  return text::is_ascii_alnum(c) || c == '-' || c == '_' || c == '.';
}

// Zeroes the whole buffer, spare capacity included, then frees it: the token must not linger in
// memory the allocator hands out again.
void wipe(std::string& text) {
  // Growing to the capacity does not reallocate, so the bytes zeroed are the ones that held the
  // token. explicit_bzero is not optimised away as a plain memset could be.
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
  text.shrink_to_fit();
}

// The "=" must follow directly, so a longer variable name that merely starts with `name` does not
// match.
bool names(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

}  // namespace

std::expected<void, std::string> validate_session_token(std::string_view token) {
  if (token.size() < kMinTokenBytes || token.size() > kMaxTokenBytes) {
    return std::unexpected(std::string("Token de session launcher de longueur invalide."));
  }
  // Exactly one dot, with at least one character on each side.
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot == token.size() - 1 ||
      token.find('.', dot + 1) != std::string_view::npos || !std::ranges::all_of(token, token_byte)) {
    return std::unexpected(std::string("Token de session launcher mal formé."));
  }
  return {};
}

std::expected<void, LaunchError> apply_session_token_env(std::vector<std::string>& environment,
                                                         std::optional<std::string> token) {
  const std::string_view name = kSessionEnvName;
  std::erase_if(environment, [&](const std::string& entry) { return entry == name || names(entry, name); });
  if (!token) return {};
  if (auto valid = validate_session_token(*token); !valid) {
    wipe(*token);
    return std::unexpected(LaunchError::message(valid.error()));
  }
  std::string entry;
  // Room for name, "=" and token at once: growing during the appends would free a buffer still
  // holding part of the token.
  entry.reserve(name.size() + 1 + token->size());
  entry.append(name).append("=").append(*token);
  environment.push_back(std::move(entry));
  wipe(*token);
  return {};
}

}  // namespace orvex::launch
