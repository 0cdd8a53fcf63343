// The executable's entry: everything starts in run().
#include <malloc.h>

#include "shell/setup/run.hpp"

int main(int argc, char** argv) {
  // Page assets are decoded into fresh buffers of a few hundred KiB for each request; kept in the
  // heap instead of a new mapping each time, their pages do not fault in again on every request.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return orvex::shell::run(argc, argv);
}
