// Writing a whole buffer to a descriptor, across short writes and interrupted calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvex::platform {

// 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes);

// The same at `offset`, leaving the descriptor's own position alone (several writers may share a file).
int write_all_at(int fd, std::string_view bytes, std::uint64_t offset);

}  // namespace orvex::platform
