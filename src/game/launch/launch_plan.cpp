/*
 * Builds what is needed to start the game from a version record, or gives an error at the first
 * check that fails. select_mod_loader picks a profile, and its build runs one of two builders:
 * vanilla and Fabric share one, Forge and NeoForge the other. Both resolve the libraries, append
 * the main jar, choose the main class and only then fill in the arguments, since these may quote
 * the finished classpath. The Forge builder fills the JVM arguments twice, because the first
 * result tells which jars must leave the classpath.
 */
#include "game/launch/launch_plan.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <optional>
#include <system_error>
#include <utility>

#include "base/error/try.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/launch/launch_paths.hpp"
#include "game/launch/version_records.hpp"
#include "game/launch/launch_text.hpp"

namespace orvex::launch {

namespace {

// A jar id names a folder under versions: it may not climb out of it nor name a sub-folder.
bool is_unsafe_jar_id(std::string_view id) {
  return id.find('/') != std::string_view::npos || id.find('\\') != std::string_view::npos ||
         id.find("..") != std::string_view::npos;
}

// The record's "jar" wins, then the parent's name if the caller allows it, then the manifest's
// versionId. For a record with "inheritsFrom": "1.20.1" and no "jar", true gives "1.20.1" and
// false gives the versionId. Both builders pass the result through is_unsafe_jar_id before it
// becomes part of a path.
std::string jar_id_of(const LaunchPlanInput& input, bool use_inherits_from) {
  if (const auto jar = input.record.string_member("jar")) return std::string(*jar);
  if (use_inherits_from) {
    if (const auto parent = input.record.string_member("inheritsFrom")) return std::string(*parent);
  }
  return input.manifest.launch.versionId;
}

std::filesystem::path main_jar_path(const std::filesystem::path& root, const std::string& jar_id) {
  return root / "versions" / jar_id / (jar_id + ".jar");
}

// The manifest's main class takes precedence over the record's; with neither, both builders fail
// instead of returning a plan without one.
std::optional<std::string> main_class_of(const LaunchPlanInput& input) {
  if (input.manifest.launch.mainClass) return *input.manifest.launch.mainClass;
  if (const auto main = input.record.string_member("mainClass")) return std::string(*main);
  return std::nullopt;
}

// Works on a copy, as the input's map is const while the classpath differs by call: the Forge
// builder calls this before and after it takes module-path jars off the list.
PlaceholderMap plan_map(const LaunchPlanInput& input, const std::vector<std::filesystem::path>& class_path) {
  PlaceholderMap map = input.placeholders;
  insert_placeholder(map, "classpath_separator", std::string(1, input.platform.path_list_separator));
  insert_placeholder(map, "classpath", join_classpath(class_path, input.platform.path_list_separator));
  return map;
}

std::filesystem::path natives_dir_of(const LaunchPlanInput& input) {
  return input.install_root / "versions" / input.manifest.launch.versionId / "natives";
}

}  // namespace

std::expected<LaunchPlan, error::ContextError> build_vanilla_launch_plan(const LaunchPlanInput& input) {
  const auto& platform = input.platform;
  const auto libraries_dir = input.install_root / "libraries";
  const auto relative = ORVEX_TRY_CONTEXT("Extraction des bibliothèques",
                                          resolve_library_paths(input.record, platform.os, platform.arch));
  auto entries = existing_classpath_entries(relative, libraries_dir);
  if (!entries.missing.empty()) {
    return std::unexpected(error::ContextError(
        fmt::format("{} bibliothèque(s) Minecraft manquante(s). Synchronisez le modpack.", entries.missing.size())));
  }
  const auto jar_id = jar_id_of(input, false);
  // Checked here too: a "../x" id would put on the classpath a jar that no manifest lists, so that
  // the jar check never hashes it.
  if (is_unsafe_jar_id(jar_id)) {
    return std::unexpected(error::ContextError(fmt::format("Nom de version JAR invalide dans le version JSON: {}", jar_id)));
  }
  const auto main_jar = main_jar_path(input.install_root, jar_id);
  if (!metadata_readable(main_jar)) {
    return std::unexpected(error::ContextError(fmt::format("JAR principal absent: {} (synchronisez le modpack)",
                                                           text::lossy_path_text(main_jar))));
  }
  LaunchPlan plan;
  plan.class_path = std::move(entries.present);
  // The main jar goes after the libraries. Java takes a class from the first classpath entry that
  // has it, so the order decides which copy is loaded.
  plan.class_path.push_back(main_jar);
  auto main_class = main_class_of(input);
  if (!main_class) return std::unexpected(error::ContextError("mainClass introuvable dans la version"));
  plan.main_class = std::move(*main_class);
  // Built once class_path is complete: an argument that quotes the classpath gets the list as it
  // stands at this moment.
  const auto map = plan_map(input, plan.class_path);
  plan.jvm_args = substitute_all_placeholders(map, version_arguments(input.record, "jvm", platform.os, platform.arch));
  plan.game_args = substitute_all_placeholders(map, version_arguments(input.record, "game", platform.os, platform.arch));
  plan.natives_dir = natives_dir_of(input);
  plan.needs_natives = version_has_windows_natives(input.record, platform.os, platform.arch);
  return plan;
}

std::expected<LaunchPlan, error::ContextError> build_forge_launch_plan(const LaunchPlanInput& input) {
  const auto& platform = input.platform;
  const auto libraries_dir = input.install_root / "libraries";
  const auto relative = ORVEX_TRY_CONTEXT("Extraction des bibliothèques Forge",
                                          resolve_library_paths(input.record, platform.os, platform.arch));
  auto entries = existing_classpath_entries(relative, libraries_dir);
  if (!entries.missing.empty()) {
    return std::unexpected(error::ContextError(fmt::format("{} bibliothèque(s) Forge manquante(s) sous {}. Synchronisez le modpack.",
                                                           entries.missing.size(), text::lossy_path_text(libraries_dir))));
  }
  // Unlike the vanilla builder, this one lets "inheritsFrom" name the jar, so a loader's record
  // without its own "jar" leads to the parent version's.
  const auto jar_id = jar_id_of(input, true);
  if (is_unsafe_jar_id(jar_id)) {
    return std::unexpected(error::ContextError(fmt::format("Nom de version JAR invalide dans le version JSON: {}", jar_id)));
  }
  const auto main_jar = main_jar_path(input.install_root, jar_id);
  if (!metadata_readable(main_jar)) {
    return std::unexpected(error::ContextError(fmt::format("JAR Minecraft principal absent: {}. Synchronisez le modpack.",
                                                           text::lossy_path_text(main_jar))));
  }
  LaunchPlan plan;
  plan.class_path = std::move(entries.present);
  plan.class_path.push_back(main_jar);
  auto main_class = main_class_of(input);
  if (!main_class) return std::unexpected(error::ContextError("mainClass Forge introuvable"));
  plan.main_class = std::move(*main_class);

  // With any main class but the bootstrap launcher, each folder under net/minecraft/client may add
  // one jar named after it: folder "1.16.5" adds client-1.16.5-srg.jar when that file's metadata
  // can be read.
  if (plan.main_class != kBootstrapLauncherClass) {
    std::error_code ec;
    std::filesystem::directory_iterator it(libraries_dir / "net" / "minecraft" / "client", ec);
    // The error_code forms keep a missing or unreadable folder from throwing: a failure sets ec
    // and ends the loop, and the jars found so far stay.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      // A separate error code, so that an entry whose type cannot be read is skipped without
      // ending the loop through ec.
      std::error_code type_ec;
      if (!it->is_directory(type_ec)) continue;
      const auto name = it->path().filename().string();
      const auto srg = it->path() / ("client-" + name + "-srg.jar");
      if (metadata_readable(srg)) plan.class_path.push_back(srg);
    }
  }

  // Kept with its placeholders because it is filled in twice: once to read the module path out of
  // it, once for the final arguments.
  const auto raw_jvm = version_arguments(input.record, "jvm", platform.os, platform.arch);
  const auto first_pass = substitute_all_placeholders(plan_map(input, plan.class_path), raw_jvm);
  if (has_module_path_flag(first_pass)) {
    plan.module_path = module_path_entries(first_pass, platform.path_list_separator);
    // A jar on both paths would be offered to Java twice, so matching entries leave the classpath.
    // With an empty module path nothing could match, and the file reads are spared.
    if (!plan.module_path.empty()) plan.class_path = exclude_libraries_by_name(plan.class_path, plan.module_path);
  }
  // The map is rebuilt since class_path may have shrunk; reusing first_pass would leave the
  // removed jars in any argument that quotes the classpath.
  const auto map = plan_map(input, plan.class_path);
  plan.jvm_args = substitute_all_placeholders(map, raw_jvm);
  const auto main_jar_name = jar_id + ".jar";
  // Runs after substitution because entries are compared as literal prefixes:
  // "${version_name}.jar" has to be a real file name by then.
  for (auto& arg : plan.jvm_args) arg = ignore_list_with_main_jar(arg, main_jar_name);
  plan.game_args = substitute_all_placeholders(map, version_arguments(input.record, "game", platform.os, platform.arch));
  plan.natives_dir = natives_dir_of(input);
  plan.needs_natives = version_has_windows_natives(input.record, platform.os, platform.arch);
  return plan;
}

std::string ignore_list_with_main_jar(std::string_view argument, std::string_view jar_name) {
  constexpr std::string_view kFlag = "-DignoreList=";
  if (!argument.starts_with(kFlag)) return std::string(argument);
  // Split as the loader splits it (Java's String.split): trailing empty entries are dropped, other
  // empty ones kept, and an empty entry is a prefix of every name.
  const std::string_view value = argument.substr(kFlag.size());
  std::vector<std::string_view> entries;
  std::string_view rest = value;
  while (true) {
    const auto cut = rest.find(',');
    entries.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // A value without a comma stays one entry even when empty, as in Java. So "-DignoreList=" keeps
  // its empty entry, which is a prefix of the jar name, and comes back unchanged; "a.jar," loses
  // its empty tail and is compared by "a.jar" alone.
  if (entries.size() > 1) {
    while (!entries.empty() && entries.back().empty()) entries.pop_back();
  }
  for (const auto entry : entries) {
    if (jar_name.starts_with(entry)) return std::string(argument);
  }
  // The trailing comma already separates: "a.jar," becomes "a.jar,1.20.1.jar", where a second
  // comma would leave an empty entry that matches every name.
  if (value.ends_with(',')) return fmt::format("{}{}", argument, jar_name);
  return fmt::format("{},{}", argument, jar_name);
}

namespace {

class VanillaProfile final : public ModLoaderProfile {
 public:
  std::string_view name() const override { return "vanilla"; }
  std::expected<LaunchPlan, error::ContextError> build(const LaunchPlanInput& in) const override {
    return build_vanilla_launch_plan(in);
  }
};
// Same build as vanilla, so "inheritsFrom" does not choose the main jar: without "jar" in the
// record it is looked up under the manifest's versionId.
class FabricProfile final : public ModLoaderProfile {
 public:
  std::string_view name() const override { return "fabric"; }
  std::expected<LaunchPlan, error::ContextError> build(const LaunchPlanInput& in) const override {
    return build_vanilla_launch_plan(in);
  }
};
class ForgeProfile final : public ModLoaderProfile {
 public:
  std::string_view name() const override { return "forge"; }
  std::expected<LaunchPlan, error::ContextError> build(const LaunchPlanInput& in) const override {
    return build_forge_launch_plan(in);
  }
};
// Differs from ForgeProfile only in its name, so a change to build_forge_launch_plan reaches both
// loaders.
class NeoForgeProfile final : public ModLoaderProfile {
 public:
  std::string_view name() const override { return "neoforge"; }
  std::expected<LaunchPlan, error::ContextError> build(const LaunchPlanInput& in) const override {
    return build_forge_launch_plan(in);
  }
};

}  // namespace

std::unique_ptr<ModLoaderProfile> select_mod_loader(const records::ModpackManifest& manifest) {
  const auto type = text::ascii_lower(manifest.modLoader.type);
  if (type == "neoforge") return std::make_unique<NeoForgeProfile>();
  if (type == "fabric") return std::make_unique<FabricProfile>();
  if (type == "forge") return std::make_unique<ForgeProfile>();
  return std::make_unique<VanillaProfile>();
}

// Sees the flag only as an argument of its own; "--module-path=x" does not count. True does not
// promise a path: a flag in last place has no value, and module_path_entries can then give an
// empty list.
bool has_module_path_flag(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "-p" || arg == "--module-path") return true;
  }
  return false;
}

std::vector<std::filesystem::path> module_path_entries(const std::vector<std::string>& args, char separator) {
  const std::string* value = nullptr;
  // The outer loop runs over the flags, so "-p" wins wherever it stands: {"--module-path", "a",
  // "-p", "b"} gives "b". The bound i + 1 < size passes over a flag with nothing after it.
  for (const std::string_view flag : {"-p", "--module-path"}) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == flag) {
        value = &args[i + 1];
        break;
      }
    }
    if (value) break;
  }
  std::vector<std::filesystem::path> out;
  if (value == nullptr) return out;
  std::string_view rest = *value;
  while (true) {
    const auto cut = rest.find(separator);
    const auto piece = text::trim_unicode_whitespace(rest.substr(0, cut));
    // A piece that is blank after trimming is dropped instead of becoming an empty path: with ':'
    // the value "/a.jar: :/b.jar" gives two paths.
    if (!piece.empty()) out.emplace_back(std::string(piece));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

std::set<std::string> collect_file_names(const std::vector<std::filesystem::path>& paths) {
  std::set<std::string> names;
  for (const auto& path : paths) {
    if (auto name = text::file_name_part(path)) names.insert(name->string());
  }
  return names;
}

// A path that cannot be resolved, such as a file that does not exist, is left out without an
// error; exclude_libraries_by_name can then match it by name only.
std::set<std::filesystem::path> collect_canonical_paths(const std::vector<std::filesystem::path>& paths) {
  std::set<std::filesystem::path> out;
  for (const auto& path : paths) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (!ec) out.insert(std::move(canonical));
  }
  return out;
}

namespace {

// The file a path leads to, links followed; none when its metadata cannot be read.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // An inode number is unique only within one device, hence the pair.
  return std::pair{info.st_dev, info.st_ino};
}

}  // namespace

std::vector<std::filesystem::path> exclude_libraries_by_name(const std::vector<std::filesystem::path>& class_path,
                                                             const std::vector<std::filesystem::path>& module_path) {
  const auto canonical = collect_canonical_paths(module_path);
  const auto names = collect_file_names(module_path);
  // Two paths with the same canonical form lead to one file, so a class path entry whose file is
  // none of the module path's cannot be one of theirs: one metadata read settles most entries, and
  // only a possible match pays for the full resolution (the class path is canonical already but
  // for the entries whose resolution failed).
  std::set<std::pair<dev_t, ino_t>> module_files;
  // One file without an identity leaves module_files incomplete, so a miss in it no longer proves
  // anything and each class path entry is then resolved in full.
  bool every_module_file_known = true;
  for (const auto& path : canonical) {
    if (auto identity = file_identity(path)) {
      module_files.insert(*identity);
    } else {
      every_module_file_known = false;
    }
  }
  std::vector<std::filesystem::path> out;
  for (const auto& entry : class_path) {
    const auto identity = file_identity(entry);
    if (!every_module_file_known || !identity || module_files.contains(*identity)) {
      std::error_code ec;
      const auto entry_canonical = std::filesystem::canonical(entry, ec);
      // The identity only selects candidates and the canonical path decides: a hard link under
      // another name shares the inode but stays on the classpath unless its name matches below.
      if (!ec && canonical.contains(entry_canonical)) continue;
    }
    const auto name = text::file_name_part(entry);
    // The name rule also removes a copy kept in another folder: /libraries/a/x.jar goes when the
    // module path has /mods/x.jar.
    if (name && names.contains(name->string())) continue;
    out.push_back(entry);
  }
  return out;
}

}  // namespace orvex::launch
