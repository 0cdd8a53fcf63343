// The JVM part of the game's command line: the plan's base arguments, the modpack's and the player's
// own arguments (filtered), and what the launcher adds itself (G1 preset, encodings, heap sizes,
// native-library folder, thread stack size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::launch {

struct JvmArgsInput {
  std::vector<std::string> base_jvm_args;
  std::vector<std::string> user_jvm_args;
  std::optional<std::string> thread_stack_size;
  std::optional<std::string> natives_dir;
  std::optional<std::uint32_t> min_memory_mb;
  std::optional<std::uint32_t> max_memory_mb;
  bool jvm_optimized = false;
};

void set_natives_dir(JvmArgsInput& input, std::string dir);
void set_thread_stack_size(JvmArgsInput& input, std::string_view size);
void extend_base_jvm_args(JvmArgsInput& input, std::vector<std::string> args);
void extend_user_jvm_args(JvmArgsInput& input, std::vector<std::string> args);

// [preset] base [encodings] [-Xms] [-Xmx] [natives properties] user [-Xss]. Never fails; dropped user
// arguments are logged at WARN.
std::vector<std::string> build_jvm_args(JvmArgsInput input);

// A value-taking option and its value form one group; everything else a group of one.
std::vector<std::vector<std::string>> group_jvm_flag_pairs(const std::vector<std::string>& args);
// The preset without the flags whose option name one of `others` sets.
std::vector<std::string_view> dedupe_preset_against_user_args(const std::vector<std::string>& others);
bool has_shell_metacharacters(std::string_view text);
std::vector<std::string> retain_non_xss_args(std::vector<std::string> args);
std::uint64_t auto_max_memory_mb(std::uint64_t total_mb);
bool has_classpath_flag(const std::vector<std::string>& args);

}  // namespace orvex::launch
