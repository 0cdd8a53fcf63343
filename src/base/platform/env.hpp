// Reading environment values through a function, so that rules over them are testable without
// touching the process environment.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvex::platform {

// Answers the value of a variable, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvLookup process_env();

// A fixed environment (tests, child processes): exactly the given variables are set.
EnvLookup fixed_env(std::map<std::string, std::string, std::less<>> values);

// The value when the variable is set and not empty.
std::optional<std::string> non_empty(const EnvLookup& env, std::string_view name);

}  // namespace orvex::platform
