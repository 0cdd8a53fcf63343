// What the commands receive from the application besides their arguments: its folders, its
// registered shared states and the way to send events to the page. Copied into asynchronous tasks by shared pointer, so it outlives them.
// Only the command layer sees it: each command hands the parts it calls the values they use.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup/app_state.hpp"
#include "app/support/support_settings.hpp"
#include "app/update/update_settings.hpp"
#include "app/utility/pick_directory.hpp"
#include "base/json/value.hpp"
#include "base/platform/dirs.hpp"
#include "base/runtime/no_destructor.hpp"
#include "game/discord_presence/discord_presence.hpp"
#include "game/java/java_settings.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/launch_gate.hpp"
#include "sync/modpack_sync/sync_body.hpp"

namespace orvex::commands {

// Sends one named event with its payload to the page; the error text when it cannot be sent.
using EventSink = std::function<std::expected<void, std::string>(std::string_view event, const json::Value& payload)>;

struct AppHandle {
  // The launcher's data folder; empty: the user's per-platform folder (platform::app_data_dir).
  std::function<platform::DataDir()> app_data_dir;
  std::shared_ptr<startup::AppState> app_state = std::make_shared<startup::AppState>();
  // Null while no presence is registered.
  std::shared_ptr<discord_presence::DiscordPresence> discord_presence;
  // The desktop's folder chooser; empty where the application has no windows.
  utility::FolderChooser pick_directory;
  // Where events go; empty where the application has no page to tell.
  EventSink event_sink;
  // What the update checks record and the launch consults.
  std::shared_ptr<launch::LaunchGateState> launch_gate = std::make_shared<launch::LaunchGateState>();
  // The running launcher as the self-update hands it over; each empty one means this process
  // (its executable, pid and /proc/self/comm name).
  std::function<std::expected<std::filesystem::path, std::string>()> executable_path;
  std::function<pid_t()> process_id;
  std::function<std::expected<std::string, std::string>()> process_name;
  // Ends the application through its own way out (page store saved, presence cleared); empty where
  // there is no application to end.
  std::function<void(int code)> quit;
  // Each subsystem's settings, null in the launcher: the build's (Settings::from_build()). A test
  // hands its own, with its http::TestSettings (loopback CA and names); read them through
  // settings_or_build.
  std::shared_ptr<const update::UpdateSettings> update_settings;
  std::shared_ptr<const modpack_sync::SyncHooks> sync_hooks;  // loopback server, environment, pauses
  std::shared_ptr<const java::JavaSettings> java_settings;
  std::shared_ptr<const support::UploadSettings> support_settings;
  std::shared_ptr<const launch::LaunchHooks> launch_hooks;  // loopback backend, environment, clock, probe limit

  platform::DataDir data_dir() const;
  // Emits `event` to the page; a missing sink or a failed sending is the caller's error.
  std::expected<void, std::string> emit(std::string_view event, const json::Value& payload) const;
};

// The settings a test handed over, else the build's, made once and kept to the end of the process
// (a task may still read them while statics are torn down).
template <class Settings>
const Settings& settings_or_build(const std::shared_ptr<const Settings>& given) {
  static runtime::NoDestructor<Settings> build(Settings::from_build());
  return given ? *given : *build;
}

}  // namespace orvex::commands
