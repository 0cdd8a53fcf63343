// An apply that never ended leaves its backup stamp folder with its plan: each road that works on an
// install (the sync, the repair, the verification, the launch) first puts that install back as it
// was before the apply, so that what it finds agrees with the install record.
#pragma once

#include <filesystem>

namespace orvex::staging {

// For each stamp folder of `.orvex-transaction-backup`, the latest first: one holding a plan is
// undone as a failed apply is (each previous version moved back, each file new in that apply
// deleted), told at WARN and removed; one holding only empty folders is removed; any other is left
// and told. The plan lies in the install, so it is read through the install joins: nothing outside
// the root is ever moved or deleted, and a plan that cannot be read is left as it is. Never fails.
// The caller holds the sync lock: no apply may be running on this root.
void recover_interrupted_applies(const std::filesystem::path& install_root);

}  // namespace orvex::staging
