// What an apply is about to do, written into its backup stamp folder before its first rename. An
// apply that never ended (the launcher killed, the machine stopped) is known by it at the next start,
// and undone from it; a finished apply removes it before anything else of its stamp folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::staging {

// Names no backup can take without the apply refusing it: a backup already there, or a folder on
// its way that is a file, fails the apply before anything of that file moves.
inline constexpr std::string_view kApplyPlanName = ".orvex-apply-plan.json";
inline constexpr std::string_view kApplyPlanTemporaryName = ".orvex-apply-plan.json.part";

struct ApplyPlanFile {
  std::string path;  // the rel, "/" separators
  // Something was at the target before the apply: only a previous version found in the backup may
  // take its place again. False: whatever is at the target came with the apply and goes.
  bool previous = true;
};
ORVEX_RECORD(ApplyPlanFile, "ApplyPlanFile",
             field("path", &ApplyPlanFile::path, required),
             field("previous", &ApplyPlanFile::previous, required))

struct ApplyPlan {
  std::vector<ApplyPlanFile> files;  // plan order
};
ORVEX_RECORD(ApplyPlan, "ApplyPlan", field("files", &ApplyPlan::files, required))

// Writes the plan into the stamp folder and flushes the folder: on disk before the caller's next
// step. The error is the operating system's text.
std::expected<void, std::string> write_apply_plan(const std::filesystem::path& stamp_dir, const ApplyPlan& plan);

// The plan of a stamp folder that lies in the install, read without following a link: none when
// there is none; an error (for the log) when something else than a readable plan is there.
std::expected<std::optional<ApplyPlan>, std::string> read_apply_plan(const std::filesystem::path& stamp_dir);

// Removes the plan and flushes the folder: from then on nothing is left to undo.
std::expected<void, std::string> remove_apply_plan(const std::filesystem::path& stamp_dir);

}  // namespace orvex::staging
