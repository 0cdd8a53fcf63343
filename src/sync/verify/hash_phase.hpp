// The hashing of a verification, framed by its progress calls.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sync/verify/hash_files_parallel.hpp"
#include "sync/verify/hash_job.hpp"
#include "sync/verify/verify_progress.hpp"

namespace orvex::verify {

// The rel of every job whose digest differs, in job order. With `progress`, total is the sum of the
// job sizes: (0, total) comes first and (total, total) last, both also when there is nothing to
// hash, so a caller always sees the phase open and close; a hashing failure ends the phase with its
// text and without the closing call.
std::expected<std::vector<std::string>, std::string> hash_phase(std::span<const HashJob> jobs,
                                                                std::optional<std::size_t> processors,
                                                                const VerifyProgress& progress,
                                                                const HashThreadHooks& hooks = {});

}  // namespace orvex::verify
