/*
 * Brings the install record up to date at a start. setup_install_record looks for a record beside
 * the executable, has hand_off_old_install_record carry it over, then writes a new one; no failure
 * reaches the caller.
 */
#include "app/launcher_install/install_record_handoff.hpp"

#include <unistd.h>

#include <system_error>

#include "base/platform/atomic_file.hpp"
#include "app/launcher_install/install_metadata_file.hpp"
#include "base/platform/text_file.hpp"

namespace orvex::launcher_install {

namespace fs = std::filesystem;

void hand_off_old_install_record(const fs::path& old_record, const std::optional<fs::path>& current) {
  std::error_code ignored;
  if (current && !fs::exists(*current, ignored)) {
    fs::create_directories(current->parent_path(), ignored);
    if (auto text = platform::read_text_file(old_record)) (void)platform::write_file_atomically(*current, *text);
  }
  ::unlink(old_record.c_str());  // a file only, never a folder in its place
}

void setup_install_record(const fs::path& exe_dir, std::string_view version, const InstallEnvironment& environment) {
  const fs::path old_record = exe_dir / kInstallRecordName;
  std::error_code error;
  // status() follows links, so a link whose target is gone counts as absent and stays where it is.
  if (fs::exists(fs::status(old_record, error)) && !error) {
    // Without a roaming folder the path is empty, and the old record is simply deleted.
    hand_off_old_install_record(old_record, install_metadata_path(environment.env));
  }
  (void)write_install_metadata(exe_dir, version, environment);
}

}  // namespace orvex::launcher_install
