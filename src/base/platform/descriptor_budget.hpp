// How many descriptors a table of folders held open may keep: a share of the process's limit, so
// that the downloads, the page and the rest of the process keep theirs.
#pragma once

#include <cstddef>

namespace orvex::platform {

// A quarter of the process's descriptor limit, between 16 and 4096 (1024 when the limit is unknown
// or unlimited).
std::size_t folder_descriptor_budget();

}  // namespace orvex::platform
