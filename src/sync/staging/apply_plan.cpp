#include "sync/staging/apply_plan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error/try.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/text_file.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

std::expected<void, std::string> write_apply_plan(const fs::path& stamp_dir, const ApplyPlan& plan) {
  // A fixed temporary: one left by a write cut short is known for what it is.
  ORVEX_TRY(platform::write_file_atomically(stamp_dir / kApplyPlanName, records::to_compact(plan),
                                            {.temporary = stamp_dir / kApplyPlanTemporaryName}));
  // The writer does not fail on this flush; the plan must be on disk before the first rename.
  return platform::sync_directory(stamp_dir);
}

std::expected<std::optional<ApplyPlan>, std::string> read_apply_plan(const fs::path& stamp_dir) {
  const fs::path file = stamp_dir / kApplyPlanName;
  // Non-blocking: a FIFO in its place cannot hang the caller.
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(platform::os_error_text(errno));
  }
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(platform::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(platform::os_error_text(EINVAL));
  const auto text = platform::read_text_from(fd.get());
  if (!text) return std::unexpected(std::string("contenu illisible ou non UTF-8"));
  return ORVEX_TRY(records::read_from_text<ApplyPlan>(*text));
}

std::expected<void, std::string> remove_apply_plan(const fs::path& stamp_dir) {
  if (::unlink((stamp_dir / kApplyPlanName).c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(platform::os_error_text(errno));
  }
  return platform::sync_directory(stamp_dir);
}

}  // namespace orvex::staging
