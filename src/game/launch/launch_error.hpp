// The launch's error and the texts the page receives for it.
#pragma once

#include <string>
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

}  // namespace orvex::launch
