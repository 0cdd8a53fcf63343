#include "base/hashing/batch_reads.hpp"

#include <fcntl.h>
#include <liburing.h>

#include <array>
#include <cerrno>

namespace orvex::hashing {

namespace {

// Which step of which file a completion answers.
enum Step : std::uint64_t { kOpenStep = 0, kReadStep = 1, kCloseStep = 2 };
std::uint64_t tag(std::size_t file, Step step) { return (static_cast<std::uint64_t>(file) << 2) | step; }

}  // namespace

struct BatchReads::Ring {
  io_uring ring{};
  bool ready = false;
  ~Ring() {
    if (ready) io_uring_queue_exit(&ring);
  }
};

BatchReads::BatchReads() : slots_(std::make_unique_for_overwrite<unsigned char[]>(kSlotsSize)) {
  auto ring = std::make_unique<Ring>();
  // Every entry of a submission is taken, failures included, so that each one gets its completion.
  if (io_uring_queue_init(3 * kFiles, &ring->ring, IORING_SETUP_SUBMIT_ALL) != 0) return;
  ring->ready = true;
  // The batch's files are opened into these slots of the ring's own table, not the process's.
  if (io_uring_register_files_sparse(&ring->ring, kFiles) != 0) return;
  ring_ = std::move(ring);
}

BatchReads::~BatchReads() = default;

bool BatchReads::read(std::span<const char* const> paths, std::span<std::int64_t> results) {
  io_uring* ring = &ring_->ring;
  const std::size_t count = paths.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto slot = static_cast<unsigned>(i);
    // Hard links: each step waits for the one before and runs whatever it answered, so the close
    // frees the slot for the next batch even after a failed open or a short read.
    io_uring_sqe* open = io_uring_get_sqe(ring);
    io_uring_prep_openat_direct(open, AT_FDCWD, paths[i], O_RDONLY, 0, slot);
    open->flags |= IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(open, tag(i, kOpenStep));
    io_uring_sqe* read = io_uring_get_sqe(ring);
    io_uring_prep_read(read, static_cast<int>(slot), slots_.get() + i * kSlot, kSlot, 0);
    read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(read, tag(i, kReadStep));
    io_uring_sqe* close = io_uring_get_sqe(ring);
    io_uring_prep_close_direct(close, slot);
    io_uring_sqe_set_data64(close, tag(i, kCloseStep));
  }
  const auto expected = static_cast<unsigned>(3 * count);
  if (io_uring_submit(ring) != static_cast<int>(expected)) {
    // Entries the kernel did not take would go with the next submission, pointing at texts that
    // are gone by then: the ring is not used again. Those it took may still write into the slots,
    // so the ring and the slots are kept, never freed.
    (void)ring_.release();
    (void)slots_.release();
    return false;
  }
  std::array<std::int64_t, kFiles> opened{}, read_bytes{};
  for (unsigned seen = 0; seen < expected;) {
    io_uring_cqe* cqe = nullptr;
    const int waited = io_uring_wait_cqe(ring, &cqe);
    if (waited == -EINTR) continue;
    if (waited < 0) {
      // Requests still in flight may write into the slots: as above.
      (void)ring_.release();
      (void)slots_.release();
      return false;
    }
    const std::uint64_t data = io_uring_cqe_get_data64(cqe);
    const std::size_t file = static_cast<std::size_t>(data >> 2);
    if (file < count) {
      if ((data & 3) == kOpenStep) opened[file] = cqe->res;
      if ((data & 3) == kReadStep) read_bytes[file] = cqe->res;
    }
    io_uring_cqe_seen(ring, cqe);
    ++seen;
  }
  for (std::size_t i = 0; i < count; ++i) results[i] = opened[i] < 0 ? opened[i] : read_bytes[i];
  return true;
}

}  // namespace orvex::hashing
