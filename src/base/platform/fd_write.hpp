// Writing a whole buffer to a descriptor, across short writes and interrupted calls.
#pragma once

#include <string_view>

namespace orvex::platform {

// 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes);

}  // namespace orvex::platform
