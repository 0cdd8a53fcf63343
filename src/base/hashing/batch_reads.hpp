// Reading the start of several small files with one call into the kernel.
//
// Hashing many small files costs more in system calls than in reading: an open, a read, a read that
// finds the end and a close for each. Here each file of a batch is opened, read once into a slot of
// its own and closed, the three steps chained, and the whole batch goes to the kernel in one
// submission (Linux io_uring, with descriptors that never enter the process's table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace orvex::hashing {

class BatchReads {
 public:
  static constexpr std::size_t kFiles = 8;
  static constexpr std::size_t kSlot = 64 * 1024;
  static constexpr std::size_t kSlotsSize = kFiles * kSlot;

  // A ring of its own, or none when the kernel refuses one (too old, or turned off): then
  // available() is false and read() must not be called.
  BatchReads();
  ~BatchReads();
  BatchReads(const BatchReads&) = delete;
  BatchReads& operator=(const BatchReads&) = delete;

  bool available() const { return ring_ != nullptr; }

  // The kSlotsSize bytes the reads land in, file i at i * kSlot. Between batches the owner may use
  // them as it likes. Null once the ring failed: the owner then needs room of its own.
  unsigned char* slots() const { return slots_.get(); }

  // Opens, reads at most kSlot bytes of, and closes each of `paths` (at most kFiles), file i into
  // its slot. results[i]: the bytes read, or the negative errno of its open or of its read.
  // False, with none of `results` set, when the ring failed: it is then given up for good
  // (available() turns false, slots() null).
  bool read(std::span<const char* const> paths, std::span<std::int64_t> results);

 private:
  struct Ring;
  std::unique_ptr<Ring> ring_;
  std::unique_ptr<unsigned char[]> slots_;
};

}  // namespace orvex::hashing
