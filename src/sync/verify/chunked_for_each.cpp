/*
 * Splits the indexes 0 to count - 1 into consecutive chunks, one thread for each as far as threads
 * can be had, and waits for them all. An exception ends only its own chunk; once all are joined,
 * the one from the lowest failed chunk is rethrown.
 */
#include "sync/verify/chunked_for_each.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace orvex::verify {

void chunked_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  chunk_size = std::clamp<std::size_t>(chunk_size, 1, count);
  // Rounded up: 10 items by 4 make 3 chunks, of 4, 4 and 2.
  const std::size_t chunks = (count + chunk_size - 1) / chunk_size;
  // One slot per chunk, so threads record failures without a lock.
  std::vector<std::exception_ptr> failures(chunks);
  auto run_chunk = [&](std::size_t chunk) {
    try {
      const std::size_t end = std::min(count, (chunk + 1) * chunk_size);
      for (std::size_t i = chunk * chunk_size; i < end; ++i) body(i);
    } catch (...) {
      failures[chunk] = std::current_exception();
    }
  };
  {
    // The jthreads join as this scope closes, before the failures are read.
    std::vector<std::jthread> threads;
    threads.reserve(chunks);
    std::size_t chunk = 1;  // the caller's thread takes chunk 0
    for (; chunk < chunks; ++chunk) {
      try {
        threads.emplace_back(run_chunk, chunk);
      } catch (const std::system_error&) {
        break;  // out of threads: the caller does the rest itself
      }
    }
    run_chunk(0);
    for (; chunk < chunks; ++chunk) run_chunk(chunk);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace orvex::verify
