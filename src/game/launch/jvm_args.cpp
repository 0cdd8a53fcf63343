/*
 * Assembles the JVM arguments of a start from base arguments, user arguments and launcher
 * settings. build_jvm_args groups the user's options with their values, drops the refused groups,
 * and adds the G1 preset only when no argument selects another collector. The result runs from
 * preset to base arguments, added settings and finally the user's arguments. That order matters,
 * because the JVM takes the last value of a repeated option such as `-Xmx`.
 */
#include "game/launch/jvm_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::launch {

namespace {

// UnlockExperimentalVMOptions must stay ahead of experimental flags such as G1NewSizePercent: the
// JVM refuses to start when the unlock option does not precede them.
constexpr std::array<std::string_view, 19> kG1Preset = {
    "-XX:+UseG1GC",
    "-XX:+ParallelRefProcEnabled",
    "-XX:MaxGCPauseMillis=130",
    "-XX:+UnlockExperimentalVMOptions",
    "-XX:+DisableExplicitGC",
    "-XX:+AlwaysPreTouch",
    "-XX:G1NewSizePercent=28",
    "-XX:G1MaxNewSizePercent=40",
    "-XX:G1HeapRegionSize=16M",
    "-XX:G1ReservePercent=15",
    "-XX:G1HeapWastePercent=5",
    "-XX:G1MixedGCCountTarget=3",
    "-XX:InitiatingHeapOccupancyPercent=20",
    "-XX:G1MixedGCLiveThresholdPercent=90",
    "-XX:G1RSetUpdatingPauseTimePercent=5",
    "-XX:SurvivorRatio=32",
    "-XX:MaxTenuringThreshold=1",
    "-XX:+PerfDisableSharedMem",
    "-XX:+UseStringDeduplication",
};

// The last two are options files that the java launcher or the JVM expands: either could bring back
// every option refused here.
constexpr std::array<std::string_view, 14> kBannedPrefixes = {
    "-javaagent:", "-agentlib:", "-agentpath:", "-Djava.security.manager", "-Djava.security.policy",
    "--patch-module", "--upgrade-module-path", "-p", "--module-path", "-cp", "-classpath", "--limit-modules",
    "@", "-XX:VMOptionsFile=",
};

// Options whose value is the next argument. They are matched whole, so `--add-opens=...`, which
// carries its value itself, stays a single argument.
constexpr std::array<std::string_view, 11> kValueOptions = {
    "-p", "--module-path", "-cp", "-classpath", "--add-opens", "--add-exports", "--add-reads", "--add-modules",
    "--limit-modules", "--patch-module", "--upgrade-module-path",
};

// The most that build_jvm_args adds after its reserve: 19 preset flags, 3 encodings, 2 memory
// limits, 4 natives folders and 1 stack size. A new argument there should raise it.
constexpr std::size_t kAddedArgs = 29;

// Matching by prefix also catches forms with a value attached, such as `--module-path=x` or
// `-Djava.security.manager=allow`.
bool is_banned(std::string_view text) {
  return std::any_of(kBannedPrefixes.begin(), kBannedPrefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

// Kept apart from is_banned because these two are also refused as the second text of a pair, where
// the other prefixes are not tested.
bool is_options_file(std::string_view text) { return text.starts_with("@") || text.starts_with("-XX:VMOptionsFile="); }

bool is_value_option(std::string_view text) {
  return std::find(kValueOptions.begin(), kValueOptions.end(), text) != kValueOptions.end();
}

// True for `-XX:+UseZGC` and also for `-XX:-UseG1GC`, since either contradicts the preset.
// `-XX:+UseG1GC` agrees with it and does not count.
bool is_gc_selector(std::string_view arg) {
  if (!(arg.starts_with("-XX:+") || arg.starts_with("-XX:-"))) return false;
  const auto rest = arg.substr(5);
  return rest.starts_with("Use") && arg.ends_with("GC") && rest.find('=') == std::string_view::npos &&
         arg != "-XX:+UseG1GC";
}

// Reduces an option to what identifies it: `-XX:+AlwaysPreTouch` and `-XX:-AlwaysPreTouch` both
// give `AlwaysPreTouch`, and `-XX:SurvivorRatio=8` gives `SurvivorRatio`. Other arguments are
// returned whole. The result is a view into `arg`.
std::string_view option_name(std::string_view arg) {
  if (arg.starts_with("-XX:+") || arg.starts_with("-XX:-")) return arg.substr(5);
  if (arg.starts_with("-XX:")) {
    const auto rest = arg.substr(4);
    return rest.substr(0, rest.find('='));
  }
  return arg;
}

}  // namespace

void set_natives_dir(JvmArgsInput& input, std::string dir) { input.natives_dir = std::move(dir); }
void set_thread_stack_size(JvmArgsInput& input, std::string_view size) { input.thread_stack_size = std::string(size); }
void extend_base_jvm_args(JvmArgsInput& input, std::vector<std::string> args) {
  input.base_jvm_args.insert(input.base_jvm_args.end(), std::make_move_iterator(args.begin()),
                             std::make_move_iterator(args.end()));
}
void extend_user_jvm_args(JvmArgsInput& input, std::vector<std::string> args) {
  input.user_jvm_args.insert(input.user_jvm_args.end(), std::make_move_iterator(args.begin()),
                             std::make_move_iterator(args.end()));
}

// A single `&` or a `$` without a parenthesis passes; a single `|` does not.
bool has_shell_metacharacters(std::string_view text) {
  for (const char c : text) {
    if (c == '`' || c == '\0' || c == ';' || c == '|') return true;
  }
  return text.find("$(") != std::string_view::npos || text.find("&&") != std::string_view::npos ||
         text.find("||") != std::string_view::npos;
}

// Keeps an option and its value together so that both are dropped or kept as one. Without this,
// refusing `-cp x.jar` would leave `x.jar` behind, which java would take for the main class. A
// value option at the very end forms a group of one.
std::vector<std::vector<std::string>> group_jvm_flag_pairs(const std::vector<std::string>& args) {
  std::vector<std::vector<std::string>> groups;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (is_value_option(args[i]) && i + 1 < args.size()) {
      groups.push_back({args[i], args[i + 1]});
      ++i;
    } else {
      groups.push_back({args[i]});
    }
  }
  return groups;
}

// A preset flag gives way to any argument with the same option name, whatever its value or sign.
// The unlock flag stays regardless, because the remaining experimental flags need it.
std::vector<std::string_view> dedupe_preset_against_user_args(const std::vector<std::string>& others) {
  std::vector<std::string_view> out;
  for (const auto flag : kG1Preset) {
    const bool kept = flag == "-XX:+UnlockExperimentalVMOptions" ||
                      std::none_of(others.begin(), others.end(),
                                   [&](const std::string& o) { return option_name(o) == option_name(flag); });
    if (kept) out.push_back(flag);
  }
  return out;
}

std::vector<std::string> retain_non_xss_args(std::vector<std::string> args) {
  std::erase_if(args, [](const std::string& a) { return a.starts_with("-Xss"); });
  return args;
}

// Half the total memory, held between 4096 and 8192: 6144 gives 4096, 12288 gives 6144 and 32768
// gives 8192.
std::uint64_t auto_max_memory_mb(std::uint64_t total_mb) { return std::clamp<std::uint64_t>(total_mb / 2, 4096, 8192); }

bool has_classpath_flag(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "-classpath" || a == "-cp"; });
}

std::vector<std::string> build_jvm_args(JvmArgsInput input) {
  auto base = std::move(input.base_jvm_args);
  if (input.thread_stack_size) {
    base = retain_non_xss_args(std::move(base));
    base.push_back("-Xss" + *input.thread_stack_size);
  }

  std::vector<std::string> user;
  for (auto& group : group_jvm_flag_pairs(input.user_jvm_args)) {
    // Trimming is for the tests only; a kept group is passed on with its text unchanged. `first`
    // is a view into the group, so the texts may be moved out only after the last test.
    const auto first = text::trim_unicode_whitespace(group.front());
    if (first.empty()) continue;
    // The java launcher expands an "@file" in an option's value position too.
    const bool value_banned = group.size() == 2 && is_options_file(text::trim_unicode_whitespace(group[1]));
    if (is_banned(first) || value_banned) {
      log::warn(log::kJvmArgsTarget, "JVM arg utilisateur banni filtré: {}", first);
      continue;
    }
    if (has_shell_metacharacters(first)) {
      log::warn(log::kJvmArgsTarget, "JVM arg utilisateur suspect filtré: {}", first);
      continue;
    }
    if (group.size() == 2 && has_shell_metacharacters(group[1])) {
      log::warn(log::kJvmArgsTarget, "Valeur JVM arg utilisateur suspecte filtrée: {} {}", group[0], group[1]);
      continue;
    }
    for (auto& text : group) user.push_back(std::move(text));
  }

  std::vector<std::string> out;
  out.reserve(base.size() + user.size() + kAddedArgs);
  if (input.jvm_optimized) {
    std::vector<std::string> seen = base;
    seen.insert(seen.end(), user.begin(), user.end());
    // Another collector drops the whole preset, because the JVM does not start with two collectors
    // selected. Only user arguments that passed the filters count here.
    if (std::none_of(seen.begin(), seen.end(), [](const std::string& a) { return is_gc_selector(a); })) {
      for (const auto flag : dedupe_preset_against_user_args(seen)) out.emplace_back(flag);
    }
  }
  out.insert(out.end(), base.begin(), base.end());
  for (const std::string_view key : {"-Dfile.encoding=", "-Dsun.stdout.encoding=", "-Dsun.stderr.encoding="}) {
    // An encoding already given by the base arguments is kept. One from the user is not looked at
    // here, but comes later in the list and so takes effect.
    if (std::none_of(out.begin(), out.end(), [&](const std::string& a) { return a.starts_with(key); })) {
      out.push_back(std::string(key) + "UTF-8");
    }
  }
  if (input.min_memory_mb) out.push_back(fmt::format("-Xms{}M", *input.min_memory_mb));
  if (input.max_memory_mb) out.push_back(fmt::format("-Xmx{}M", *input.max_memory_mb));
  if (input.natives_dir) {
    for (const std::string_view key : {"-Djava.library.path=", "-Djna.tmpdir=", "-Dorg.lwjgl.system.SharedLibraryExtractPath=",
                                       "-Dio.netty.native.workdir="}) {
      out.push_back(std::string(key) + *input.natives_dir);
    }
  }
  // A set stack size overrides the user's: each `-Xss` of theirs is removed and the set one closes
  // the list. Without one, the user's own `-Xss` stays.
  if (input.thread_stack_size) {
    for (auto& a : retain_non_xss_args(std::move(user))) out.push_back(std::move(a));
    out.push_back("-Xss" + *input.thread_stack_size);
  } else {
    for (auto& a : user) out.push_back(std::move(a));
  }
  return out;
}

}  // namespace orvex::launch
