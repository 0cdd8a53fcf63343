/*
 * Decides where the roaming install record lives, makes its content and writes it. Writing first
 * builds the record from the install folder, the version and the clock, then asks for the path,
 * creates the folder and replaces the file atomically. Folder variables and time both come from
 * the `InstallEnvironment` passed in, so a caller can fix them and get a repeatable result.
 */
#include "app/launcher_install/install_metadata_file.hpp"

#include <system_error>

#include "base/platform/atomic_file.hpp"
#include "app/launcher_install/install_type.hpp"
#include "base/text/path_text.hpp"
#include "orvex/build_settings.hpp"
#include "base/platform/dirs.hpp"
#include "base/records/rfc3339.hpp"

namespace orvex::launcher_install {

namespace fs = std::filesystem;

// Empty when the environment gives no roaming folder. Readers and the writer share this function,
// so they agree on the place.
std::optional<fs::path> install_metadata_path(const platform::EnvLookup& env) {
  auto roaming = platform::roaming_data_dir(env);
  if (!roaming) return std::nullopt;
  return *roaming / build::app_identifier / kInstallRecordName;
}

records::InstallMetadata make_install_metadata(const fs::path& install_dir, std::string_view version,
                                               const InstallEnvironment& environment) {
  // A name without an extension, so that only the folder can make the install an MSI one.
  const std::string probe = text::lossy_path_text(install_dir / "placeholder");
  // The type is derived from the folder at the time of writing, not handed in by the caller.
  return records::InstallMetadata{
      .install_type = std::string(detect_install_type(probe, environment.env)),
      .install_date =
          records::format_rfc3339(records::UtcTime::from(environment.clock->now()), records::Rfc3339Form::offset),
      .version = std::string(version),
  };
}

std::expected<void, std::string> write_install_metadata(const fs::path& install_dir, std::string_view version,
                                                        const InstallEnvironment& environment) {
  const std::string text =
      records::serialize_install_metadata(make_install_metadata(install_dir, version, environment));
  const auto path = install_metadata_path(environment.env);
  // Having no roaming folder counts as success: nothing is written and the caller sees no error.
  if (!path) return {};
  // The error is dropped because a folder that is still missing makes the write below fail, and
  // that failure is the one returned.
  std::error_code ignored;
  fs::create_directories(path->parent_path(), ignored);
  return platform::write_file_atomically(*path, text);
}

}  // namespace orvex::launcher_install
