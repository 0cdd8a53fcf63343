// Running one body over indices 0..count-1 on short-lived threads, one per consecutive chunk.
#pragma once

#include <cstddef>
#include <functional>

namespace orvex::verify {

// One thread per chunk of `chunk_size` indices (the caller's thread when there is one chunk, and
// for the chunks whose thread the system refuses). Returns once every index is done; an exception
// from `body` is rethrown then (the first in chunk order). `body` must touch only its own index's
// data.
void chunked_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t)>& body);

}  // namespace orvex::verify
