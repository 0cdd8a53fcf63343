// The launch's error and the texts the page receives for it.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error/context_error.hpp"

namespace orvex::launch {

inline constexpr const char* kAlreadyRunning =
    "Minecraft est déjà lancé. Fermez la fenêtre actuelle avant d'en ouvrir une nouvelle.";

class LaunchError {
 public:
  struct AlreadyRunning {};
  // Only the Java resolution makes it; shown behind "Chemin Java introuvable: ".
  struct JavaNotFound {
    std::string text;
  };
  // Shown as it is.
  struct Message {
    std::string text;
  };
  // Shows its outermost context only; the causes under it go to the debug log, never to the page.
  struct Internal {
    error::ContextError error;
  };
  using Kind = std::variant<AlreadyRunning, JavaNotFound, Message, Internal>;

  LaunchError(Kind kind) : kind_(std::move(kind)) {}  // NOLINT(google-explicit-constructor)

  static LaunchError already_running() { return LaunchError(AlreadyRunning{}); }
  static LaunchError java_not_found(std::string text) { return LaunchError(JavaNotFound{std::move(text)}); }
  static LaunchError message(std::string text) { return LaunchError(Message{std::move(text)}); }
  static LaunchError internal(error::ContextError error) { return LaunchError(Internal{std::move(error)}); }

  const Kind& kind() const { return kind_; }
  // What the page is answered.
  std::string display_text() const;

 private:
  Kind kind_;
};

// What a failed step's error becomes in the launch's, for ORVEX_TRY_OR:
//
//   const auto dir = ORVEX_TRY_OR(custom_game_dir(profile.gameDir), as_refusal);
//   ORVEX_TRY_OR(create_dir_recursive(dir), internal_with(fmt::format("Création game_dir: {}", shown)));

// The refusal `text`, whatever the error was.
inline auto refuse_with(std::string text) {
  return [text = std::move(text)](auto&&) mutable { return LaunchError::message(std::move(text)); };
}

// The error's own text as the refusal: the step has already worded it for the player.
inline LaunchError as_refusal(std::string text) { return LaunchError::message(std::move(text)); }

// The refusal `format`, its {} the error as the player may see it: a text as it is, a
// ContextError's outermost text alone.
inline auto refuse_citing(fmt::format_string<std::string_view> format) {
  return [format](const auto& cause) {
    if constexpr (std::is_same_v<std::decay_t<decltype(cause)>, error::ContextError>) {
      return LaunchError::message(fmt::format(format, std::string_view(cause.outermost())));
    } else {
      return LaunchError::message(fmt::format(format, std::string_view(cause)));
    }
  };
}

// The error as the cause of an internal failure under `context`, which is all the player sees.
inline auto internal_with(std::string context) {
  return [context = std::move(context)](auto&& cause) mutable {
    if constexpr (std::is_same_v<std::decay_t<decltype(cause)>, error::ContextError>) {
      return LaunchError::internal(std::move(cause).wrapped(std::move(context)));
    } else {
      return LaunchError::internal(error::ContextError(std::move(context), std::string(std::move(cause))));
    }
  };
}

}  // namespace orvex::launch
