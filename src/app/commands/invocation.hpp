// One call of a host command by the page, as the bridge hands it over.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "base/json/value.hpp"

namespace orvex::commands {

// A command's answer: its JSON value, or the error text the page's call fails with.
using Answer = std::expected<json::Value, std::string>;

// Sends the call's one answer. Called exactly once, from whatever thread finishes the command; the
// bridge carries it over to the event loop.
using Responder = std::move_only_function<void(Answer)>;

struct Invocation {
  std::string command;
  json::Value args;  // the argument object
  std::string window_label;
  Responder respond;
};

}  // namespace orvex::commands
