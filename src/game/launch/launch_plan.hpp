// Mod-loader profiles and the launch plans they build from the merged version record: main class,
// classpath, module path, the record's JVM and game arguments with placeholders filled in, natives.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/error/context_error.hpp"
#include "game/launch/launch_platform.hpp"
#include "game/launch/placeholders.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

inline constexpr std::string_view kBootstrapLauncherClass = "cpw.mods.bootstraplauncher.BootstrapLauncher";

struct LaunchPlan {
  std::string main_class;
  std::vector<std::filesystem::path> class_path;
  std::vector<std::filesystem::path> module_path;
  std::vector<std::string> jvm_args;
  std::vector<std::string> game_args;
  std::filesystem::path natives_dir;
  bool needs_natives = false;
};

struct LaunchPlanInput {
  const std::filesystem::path& install_root;
  const records::ModpackManifest& manifest;
  const json::Value& record;
  const PlaceholderMap& placeholders;
  const LaunchPlatform& platform;
};

std::expected<LaunchPlan, error::ContextError> build_vanilla_launch_plan(const LaunchPlanInput& input);
std::expected<LaunchPlan, error::ContextError> build_forge_launch_plan(const LaunchPlanInput& input);

class ModLoaderProfile {
 public:
  virtual ~ModLoaderProfile() = default;
  virtual std::string_view name() const = 0;
  virtual std::expected<LaunchPlan, error::ContextError> build(const LaunchPlanInput& input) const = 0;
};

// "-DignoreList=" lists, by file-name prefix, the jars the Forge loader leaves off its module layer.
// A profile names its own jar there ("${version_name}.jar"); when the main jar is the parent
// version's, it would be loaded a second time beside the loader's client classes. The argument
// with ",<jar_name>" appended when no entry is a prefix of `jar_name`; any other argument as is.
std::string ignore_list_with_main_jar(std::string_view argument, std::string_view jar_name);

// From "modLoader"."type", ASCII letters lower-cased, compared exactly; anything else is vanilla.
std::unique_ptr<ModLoaderProfile> select_mod_loader(const records::ModpackManifest& manifest);

// The value after the first "-p" (else "--module-path") that has one, split on `separator`, trimmed.
std::vector<std::filesystem::path> module_path_entries(const std::vector<std::string>& args, char separator);
bool has_module_path_flag(const std::vector<std::string>& args);
// The classpath without the entries that are, or are named like, a module-path entry.
std::vector<std::filesystem::path> exclude_libraries_by_name(const std::vector<std::filesystem::path>& class_path,
                                                             const std::vector<std::filesystem::path>& module_path);
std::set<std::string> collect_file_names(const std::vector<std::filesystem::path>& paths);
std::set<std::filesystem::path> collect_canonical_paths(const std::vector<std::filesystem::path>& paths);

}  // namespace orvex::launch
