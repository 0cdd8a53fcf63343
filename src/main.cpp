// The executable's entry: everything starts in run().
#include <malloc.h>

#include <cstdio>
#include <string_view>

#include "net/http/curl_handles.hpp"
#include "orvex/build_settings.hpp"
#include "shell/setup/run.hpp"

int main(int argc, char** argv) {
  // The self-update asks a new build for its version before and after swapping it in: answered
  // before anything else runs (no log folder, no instance lock, no display).
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%.*s\n", static_cast<int>(orvex::build::version.size()), orvex::build::version.data());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Page assets are decoded into fresh buffers of a few hundred KiB for each request; kept in the
  // heap instead of a new mapping each time, their pages do not fault in again on every request.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  orvex::http::keep_tls_library_at_exit();
  return orvex::shell::run(argc, argv);
}
