/*
 * Moves out of the mods folder the jars whose paths the manifest does not list. The manifest's
 * paths and the paths found on disk are both brought to one key form, so that the comparison is a
 * plain set lookup. The whole listing is taken before the first move, so no folder changes while
 * it is being walked. A problem with one jar becomes a text in the result and the next jar is
 * still handled, while a folder that cannot be listed ends the call with an error.
 */
#include "game/launch/mods_quarantine.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/utf8.hpp"
#include "game/launch/launch_text.hpp"

namespace orvex::launch {

namespace {

// Both sides of the comparison must pass through here, or a listed mod would look unknown.
// "Mods\Foo.JAR" gives "mods/foo.jar".
std::string normalized_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c == '\\') c = '/';
  }
  return text::ascii_lower(out);
}

// The text after the last "." of a name that does not start with its only ".".
std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Counterpart of extension_of with the same rule for dots: "foo.1.jar" gives "foo.1", and ".jar"
// is all stem with no extension.
std::string_view stem_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// A file named just ".jar" has no extension here and is not a jar; "A.JAR" is one.
bool is_jar_name(std::string_view name) { return text::ascii_lower(extension_of(name)) == "jar"; }

// Expects a name already in lower case, without its folders; whatever follows the prefix, such as
// a version, does not matter.
bool always_moved(std::string_view lower_name) {
  return lower_name.starts_with("xaerominimapfair") || lower_name.starts_with("xaeros_minimap_fp");
}

std::string stamp_of(const platform::Clock& clock) {
  return records::compact_utc_stamp(records::UtcTime::from(clock.now()));
}

}  // namespace

void collect_normalized_strings(const std::vector<records::ManifestFile>& files, std::set<std::string>& out) {
  for (const auto& file : files) {
    auto key = normalized_lower(file.path);
    // Tested on the normalized key, so "MODS\a.Jar" passes too. Entries outside mods are left out,
    // and paths that differ only in case or slash direction become one key.
    if (key.starts_with("mods/") && key.ends_with(".jar")) out.insert(std::move(key));
  }
}

std::expected<void, error::ContextError> list_files_recursive(const std::filesystem::path& dir,
                                                              std::vector<std::filesystem::path>& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    return std::unexpected(error::ContextError(fmt::format("read_dir {}", text::lossy_path_text(dir)),
                                               platform::os_error_text(ec)));
  }
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(error::ContextError(platform::os_error_text(ec)));
    std::error_code type_ec;
    // Asks for the type of the entry itself, not of a link's target; otherwise the link test below
    // could never be true and a link to a parent folder could make the walk endless.
    const auto status = it->symlink_status(type_ec);
    if (type_ec) return std::unexpected(error::ContextError(platform::os_error_text(type_ec)));
    if (std::filesystem::is_symlink(status)) continue;
    if (std::filesystem::is_directory(status)) {
      // The subfolder's jars are appended to the same list. On an error the list may already hold
      // part of the tree, so it is only complete when the call succeeds.
      ORVEX_TRY(list_files_recursive(it->path(), out));
    } else if (is_jar_name(it->path().filename().native())) {
      out.push_back(it->path());
    }
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop; without
  // this test a listing cut short would pass for a complete one.
  if (ec) return std::unexpected(error::ContextError(platform::os_error_text(ec)));
  return {};
}

std::expected<QuarantineResult, error::ContextError> quarantine_unknown_mods(const std::filesystem::path& game_dir,
                                                                             const records::ModpackManifest& manifest,
                                                                             const platform::Clock& clock) {
  QuarantineResult result;
  const auto mods = game_dir / "mods";
  std::error_code ec;
  // No mods folder means nothing to move: the result is empty, which the launch takes as success.
  if (!std::filesystem::exists(std::filesystem::status(mods, ec))) return result;

  std::set<std::string> allowed;
  collect_normalized_strings(manifest.files, allowed);
  std::vector<std::filesystem::path> jars;
  ORVEX_TRY(list_files_recursive(mods, jars));

  std::optional<std::filesystem::path> quarantine;
  for (const auto& jar : jars) {
    const auto relative = jar.lexically_relative(mods);
    if (relative.empty() || *relative.begin() == "..") {
      return std::unexpected(error::ContextError(fmt::format("strip_prefix {} from {}", text::lossy_path_text(mods),
                                                             text::lossy_path_text(jar))));
    }
    const auto& relative_text = relative.native();
    // Such a name is not compared with the manifest: the jar stays where it is and is reported,
    // and orchestrate_launch.cpp refuses the launch on any failure.
    if (!text::is_valid_utf8(relative_text)) {
      result.failures.push_back(fmt::format("{} (nom de fichier illisible)", text::lossy_path_text(jar)));
      continue;
    }
    // Puts back the "mods/" that the relative path lost, to match the manifest's keys:
    // "Sub/Foo.jar" becomes "mods/sub/foo.jar".
    const auto key = "mods/" + normalized_lower(relative_text);
    const auto file_name = jar.filename();
    const std::string& raw_name = file_name.native();
    const auto name = text::is_valid_utf8(raw_name) ? text::ascii_lower(raw_name) : std::string();
    if (allowed.contains(key) && !always_moved(name)) continue;

    // Set at the first jar that has to go, so the jars of one call share one stamp, and a call
    // with nothing to move creates no folder.
    if (!quarantine) quarantine = game_dir / std::string(kQuarantineDirName) / stamp_of(clock);
    // The subfolder is kept: mods/sub/a.jar goes to sub/a.jar under the stamped folder, hence the
    // creation of its parent first.
    auto destination = *quarantine / relative;
    const auto parent = destination.parent_path();
    std::error_code mkdir_ec;
    std::filesystem::create_directories(parent, mkdir_ec);
    if (mkdir_ec) {
      const auto why = platform::os_error_text(mkdir_ec);
      log::error(log::kOrchestratorTarget, "Quarantaine impossible (mkdir {}): {}", text::lossy_path_text(parent), why);
      result.failures.push_back(fmt::format("{} ({})", relative.generic_string(), why));
      continue;
    }
    const std::string stem(stem_of(raw_name));
    std::string extension(extension_of(raw_name));
    if (extension.empty()) extension = "jar";
    // A POSIX rename silently replaces an existing file, so a free name is sought first: foo.jar,
    // then foo.1.jar, then foo.2.jar. The test does not follow links, so a dangling link also
    // counts as taken. A status that cannot be read ends the search and leaves it to the rename to
    // report.
    for (unsigned counter = 1;; ++counter) {
      std::error_code exists_ec;
      if (!std::filesystem::exists(std::filesystem::symlink_status(destination, exists_ec))) break;
      destination = parent / fmt::format("{}.{}.{}", stem, counter, extension);
    }
    std::error_code rename_ec;
    std::filesystem::rename(jar, destination, rename_ec);
    if (rename_ec) {
      const auto why = platform::os_error_text(rename_ec);
      log::error(log::kOrchestratorTarget, "Quarantaine impossible (rename {} -> {}): {}", text::lossy_path_text(jar),
                 text::lossy_path_text(destination), why);
      result.failures.push_back(fmt::format("{} ({})", relative.generic_string(), why));
      continue;
    }
    log::warn(log::kOrchestratorTarget, "Mod local absent du manifest déplacé: {} -> {}", text::lossy_path_text(jar),
              text::lossy_path_text(destination));
    ++result.moved;
  }
  return result;
}

}  // namespace orvex::launch
