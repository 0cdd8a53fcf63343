// The one bounded-parallel loop: a caller cuts its work into a few consecutive chunks (it bounds
// their number by the processors it may use) and each chunk runs on a short-lived thread of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace orvex::runtime {

// The logical processors this process may run on; none when the system does not say.
std::optional<std::size_t> available_processors();

// Watching a run from the caller's thread: while chunk threads run, `poll` is called, then again
// every `every` (or as soon as the last thread ends, whichever comes first).
struct ChunkWatch {
  std::function<void()> poll;
  std::chrono::milliseconds every{100};
};

// Runs body(chunk) for every chunk in [0, chunks). Each chunk gets its own thread, except chunk 0,
// which the caller's thread takes unless it watches, and any chunk whose thread the system
// refuses, which the caller's thread runs once its watch is over. Returns when every chunk has
// ended; an exception thrown by a body is rethrown then (the first in chunk order), so no caller
// takes work that never ran for done. `body` must touch only its own chunk's data.
void parallel_chunks(std::size_t chunks, const std::function<void(std::size_t chunk)>& body,
                     const ChunkWatch& watch = {});

// body(i) for every i in [0, count), in consecutive chunks of `chunk_size` indices run as above.
void parallel_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t index)>& body);

}  // namespace orvex::runtime
