/*
 * Builds the install-location record from the executable's path, the folder variables and the
 * stored install record. `get_install_location` supplies the version, the short
 * `read_install_location` adds the running process's path and environment, and the long form does
 * the work on whatever it is given. Place and type are judged from the path's text, and just the
 * date comes from a file. A part that cannot be found takes a fallback value, so the caller gets a
 * record in every case.
 */
#include "app/launcher_install/install_location.hpp"

#include <optional>

#include "base/text/folder_prefix.hpp"
#include "app/launcher_install/install_metadata_file.hpp"
#include "app/launcher_install/install_type.hpp"
#include "base/text/path_text.hpp"
#include "base/platform/text_file.hpp"
#include "orvex/build_settings.hpp"
#include "base/platform/process_info.hpp"
#include "app/launcher_install/install_metadata.hpp"

namespace orvex::launcher_install {

namespace fs = std::filesystem;

std::string_view configured_version() { return build::version.empty() ? std::string_view("0.0.0") : build::version; }

bool is_standard_location(std::string_view executable, const platform::EnvLookup& env) {
  // A variable that is unset or not valid text is passed over, and the next one is tried.
  for (std::string_view name : {"ProgramFiles", "ProgramFiles(x86)"}) {
    if (auto folder = unicode_env(env, name); folder && text::path_begins_with(executable, *folder)) return true;
  }
  if (auto local = unicode_env(env, "LOCALAPPDATA")) {
    // Joined as a component, whatever separator the value ends with.
    std::string programs = *local;
    // With `C:\L` as the value, `C:\L\Programs\App\a.exe` counts as standard and `C:\L\App\a.exe`
    // does not. An empty value would leave `\Programs`, which belongs to no user folder, hence the
    // test below.
    programs += "\\Programs";
    if (!local->empty() && text::path_begins_with(executable, programs)) return true;
  }
  return false;
}

std::string read_install_date(const fs::path& executable, const platform::EnvLookup& env) {
  std::optional<std::string> text;
  if (auto roaming = install_metadata_path(env)) text = platform::read_text_file(*roaming);
  // Depends on reading, not on parsing: a roaming record that is read but malformed ends as
  // "unknown", and the copy beside the executable is not tried.
  if (!text) {
    if (auto dir = text::parent_part(executable)) text = platform::read_text_file(*dir / kInstallRecordName);
  }
  if (!text) return std::string(kUnknown);
  auto metadata = records::parse_install_metadata(*text);
  return metadata ? metadata->install_date : std::string(kUnknown);
}

records::InstallLocationInfo read_install_location(std::string_view own_version,
                                                   const std::expected<fs::path, std::string>& executable,
                                                   const platform::EnvLookup& env) {
  records::InstallLocationInfo info;
  info.version = std::string(own_version);
  // Without a path nothing else can be judged. The type becomes "unknown", but the date stays
  // empty here, as the record is never looked for.
  if (!executable) {
    info.installType = std::string(kUnknown);
    return info;
  }
  // Must be set before the place and type are judged, since both work on this text. The lossy form
  // may differ from the real path, so file access below uses `executable` itself.
  info.binaryPath = text::lossy_path_text(*executable);
  if (auto dir = text::parent_part(*executable)) info.installDir = text::lossy_path_text(*dir);
  info.isStandardLocation = is_standard_location(info.binaryPath, env);
  // The type stored in the record is not trusted: the executable's place decides.
  info.installType = std::string(detect_install_type(info.binaryPath, env));
  info.installDate = read_install_date(*executable, env);
  return info;
}

records::InstallLocationInfo read_install_location(std::string_view own_version) {
  return read_install_location(own_version, platform::executable_path(), platform::process_env());
}

records::InstallLocationInfo get_install_location() { return read_install_location(configured_version()); }

}  // namespace orvex::launcher_install
