/*
 * Picks one of five French phrases from a validated token's remaining seconds, and passes a failed
 * check on as the error it came with.
 */
#include "app/token/token_status.hpp"

#include <fmt/format.h>

#include "app/token/custom_token_check.hpp"
#include "base/error/try.hpp"

namespace orvex::token {

std::string token_status_text(const CustomTokenValidation& validation) {
  if (!validation.valid) return "expirée";
  const std::int64_t s = validation.remainingSeconds;
  // Minutes are dropped from two hours up: 7199 s still reads "1h 59m", 7200 s reads "2h".
  if (s >= 7200) return fmt::format("valide ({}h restantes)", s / 3600);
  if (s >= 3600) return fmt::format("valide (1h {}m restantes)", (s - 3600) / 60);
  if (s >= 60) return fmt::format("valide ({}m restantes)", s / 60);
  return "expire bientôt";
}

std::expected<std::string, std::string> get_token_status(std::string_view blob_text, const platform::DataDir& data_dir,
                                                         const platform::Clock& clock) {
  const auto validation = ORVEX_TRY(check_custom_token(blob_text, data_dir, clock));
  return token_status_text(validation);
}

}  // namespace orvex::token
