/*
 * Turns a LaunchError into the text the page receives, choosing the branch for each variant
 * alternative at compile time.
 */
#include "game/launch/launch_error.hpp"

#include <type_traits>

namespace orvex::launch {

std::string LaunchError::display_text() const {
  return std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, AlreadyRunning>) {
          return kAlreadyRunning;
        } else if constexpr (std::is_same_v<Kind, JavaNotFound>) {
          return "Chemin Java introuvable: " + kind.text;
        } else if constexpr (std::is_same_v<Kind, Message>) {
          return kind.text;
        } else {
          // Internal lands here; a new alternative without an error member would not compile.
          return kind.error.outermost();
        }
      },
      kind_);
}

}  // namespace orvex::launch
