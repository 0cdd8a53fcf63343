/*
 * Merges the launch plan, the manifest, the profile and the request's values into the final JVM
 * and game arguments. Heap sizes are settled first, because the JVM list is built from them and
 * the result reports the same numbers. The game arguments are joined next, then cleaned and
 * searched, so that the last steps see what every source contributed.
 */
#include "game/launch/game_command_line.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "game/launch/jvm_args.hpp"
#include "game/launch/launch_paths.hpp"

namespace orvex::launch {

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

GameCommandLine build_game_command_line(const GameCommandLineInput& in) {
  const auto& plan = in.plan;
  const auto& launch = in.manifest.launch;

  std::vector<std::string> base = plan.jvm_args;
  // A class path flag already among the plan's arguments wins, so the command line does not carry
  // two.
  if (!plan.class_path.empty() && !has_classpath_flag(base)) {
    base.push_back("-cp");
    base.push_back(join_classpath(plan.class_path, in.path_list_separator));
  }

  // The order is manifest, profile, then request, kept apart from the base arguments until
  // build_jvm_args receives both.
  std::vector<std::string> user = launch.jvmArgs;
  append(user, in.profile.jvmArgs);
  append(user, in.extra_jvm_args);

  // The request's maximum comes first, even with jvm_optimized set; then the automatic value, then
  // the manifest's.
  std::uint32_t max_mb = 0;
  if (in.max_memory_mb) {
    max_mb = *in.max_memory_mb;
  } else if (in.jvm_optimized) {
    // Without a reader the total is 0, and auto_max_memory_mb still chooses the maximum.
    const auto total = in.total_memory_mb ? in.total_memory_mb() : 0;
    max_mb = static_cast<std::uint32_t>(auto_max_memory_mb(total));
    log::info(log::kOrchestratorTarget, "RAM auto: -Xmx{}M (RAM système détectée: {} MB)", max_mb, total);
  } else {
    max_mb = launch.maxMemoryMb;
  }
  std::uint32_t min_mb = 0;
  if (in.min_memory_mb) {
    min_mb = *in.min_memory_mb;
    // The JVM refuses to start with an initial heap above its maximum, after the launch has answered.
    if (min_mb > max_mb) {
      log::warn(log::kOrchestratorTarget, "RAM min ({} MB) > RAM max ({} MB): -Xms ramené à {} MB.", min_mb, max_mb,
                max_mb);
      min_mb = max_mb;
    }
  } else {
    // The manifest's minimum is lowered without a warning: 4096 against a maximum of 2048 gives
    // 2048.
    min_mb = std::min(launch.minMemoryMb, max_mb);
  }
  if (in.jvm_optimized) log::info(log::kOrchestratorTarget, "Optimisations JVM actives (preset G1 client modded).");

  JvmArgsInput jvm;
  extend_base_jvm_args(jvm, std::move(base));
  extend_user_jvm_args(jvm, std::move(user));
  jvm.min_memory_mb = min_mb;
  jvm.max_memory_mb = max_mb;
  set_natives_dir(jvm, path_to_plain_string(plan.natives_dir));
  set_thread_stack_size(jvm, kThreadStackSize);
  jvm.jvm_optimized = in.jvm_optimized;

  GameCommandLine out;
  out.jvm_args = build_jvm_args(std::move(jvm));
  out.main_class = plan.main_class;
  out.min_memory_mb = min_mb;
  out.max_memory_mb = max_mb;

  out.game_args = plan.game_args;
  append(out.game_args, launch.gameArgs);
  append(out.game_args, in.profile.minecraftArgs);
  // Must follow both appends, or a demo flag from the manifest or the profile would stay.
  remove_demo_flag(out.game_args);
  // The prefix covers the whole family, so an argument such as "--quickPlaySingleplayer" also
  // prevents the automatic server join.
  const bool has_quick_play = std::any_of(out.game_args.begin(), out.game_args.end(),
                                          [](const std::string& a) { return a.starts_with("--quickPlay"); });
  if (!has_quick_play) {
    const auto target = fmt::format("{}:{}", in.manifest.server.host, in.manifest.server.port);
    out.game_args.push_back("--quickPlayMultiplayer");
    out.game_args.push_back(target);
    log::info(log::kOrchestratorTarget, "QuickPlay: connexion automatique vers {}:{}", in.manifest.server.host,
              in.manifest.server.port);
  }
  return out;
}

}  // namespace orvex::launch
