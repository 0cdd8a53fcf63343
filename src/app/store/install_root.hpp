// The installation folder the player chose, as the page keeps it in its store file: the member
// `installRoot` of the object `general` inside the object `settings`. The host's path confinement
// reads it from here.
#pragma once

#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "app/store/store_registry.hpp"

namespace orvex::store {

// settings.general.installRoot of a `settings` value, untouched (trimming and the root rules are
// the reader's); nothing when a level is missing or not of the expected type.
std::optional<std::string> install_root_of_settings(const json::Value& settings);

// From memory when the page's store is open, so a change counts before it is saved; otherwise read
// from the file. Nothing when the file is missing, unreadable or invalid.
std::optional<std::string> persisted_install_root(const StoreRegistry& stores);
std::optional<std::string> persisted_install_root();

}  // namespace orvex::store
