// The game's command line once the plan is built: base and user JVM arguments, heap sizes, the
// finished JVM list, and the game arguments with the automatic server join.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/launch/launch_plan.hpp"
#include "game/launch/launch_records.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

inline constexpr std::string_view kThreadStackSize = "5M";

struct GameCommandLineInput {
  const LaunchPlan& plan;
  const records::ModpackManifest& manifest;  // the verified one
  const records::LaunchProfile& profile;
  std::optional<std::uint32_t> min_memory_mb;  // from the request
  std::optional<std::uint32_t> max_memory_mb;
  const std::vector<std::string>& extra_jvm_args;
  bool jvm_optimized = false;
  // Read only when the maximum heap is chosen automatically.
  std::function<std::uint64_t()> total_memory_mb;
  char path_list_separator = ':';
};

struct GameCommandLine {
  std::vector<std::string> jvm_args;
  std::string main_class;
  std::vector<std::string> game_args;
  std::uint32_t min_memory_mb = 0;
  std::uint32_t max_memory_mb = 0;
};

GameCommandLine build_game_command_line(const GameCommandLineInput& input);

}  // namespace orvex::launch
