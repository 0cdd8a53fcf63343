// The helper that finishes a Linux update once the launcher has exited. Its text is fixed: every
// value reaches it as a positional parameter, and is only ever used quoted, as literal text.
//
//   /bin/sh <script> NEW EXE BACKUP_DIR BACKUP_EXE PID IMG WANTVER LOG TRIES
#pragma once

#include <string_view>

namespace orvex::update {

// The parameter names, in the order the helper takes them.
inline constexpr std::string_view kHelperParameters[] = {"NEW", "EXE", "BACKUP_DIR", "BACKUP_EXE", "PID",
                                                         "IMG", "WANTVER", "LOG", "TRIES"};

// The script: waits (TRIES checks one second apart) while PID is still the launcher named IMG,
// renames NEW over EXE, and starts the new EXE when it answers --version with exactly WANTVER;
// otherwise puts BACKUP_EXE back and starts that. Exit codes: 0 installed or given up at the
// deadline, 1 rename failed, 2 rolled back, 3 restore failed (the backup is started).
std::string_view update_helper_script();

}  // namespace orvex::update
