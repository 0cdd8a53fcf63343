/*
 * Keeps the byte and file counts of one sync and builds each phase's progress record from them.
 * planned() sets the start instant, totals and expected sizes, so it comes before the download
 * figures; transfer_started() opens the throttle window, count() and downloading() feed the
 * per-file table, and transfer_applied() empties it. With bytes to fetch, the phases share one
 * scale: verification fills 0 to 10, downloading 10 to 99, applying stands at 99 and completion at
 * 100. There is no locking here, so calls must not overlap.
 */
#include "sync/modpack_sync/sync_progress.hpp"

#include <algorithm>
#include <limits>

#include "sync/paths/path_text.hpp"

namespace orvex::modpack_sync {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kEventGap = std::chrono::milliseconds(100);

// A reading earlier than `since` counts as no time at all.
Clock::duration since(Clock::time_point now, Clock::time_point earlier) {
  return now < earlier ? Clock::duration::zero() : now - earlier;
}

records::DownloadProgress event(std::string status, double percentage, std::uint32_t total_files) {
  records::DownloadProgress p;
  p.status = std::move(status);
  p.percentage = percentage;
  p.totalFiles = total_files;
  return p;
}

}  // namespace

// An empty clock falls back to the real steady clock, so now_ is called elsewhere without a check.
SyncProgress::SyncProgress(std::uint32_t platform_files, platform::SteadyNow now)
    : platform_files_(platform_files), now_(now ? std::move(now) : platform::SteadyNow(platform::real_steady_now)) {}

// Moves the high-water mark as well as reading it: after 10 has been sent, a phase value of 4
// still goes out as 10.
double SyncProgress::raise(double value) {
  percentage_ = std::max(percentage_, value);
  return percentage_;
}

double SyncProgress::seconds_since_start() const {
  return std::chrono::duration<double>(since(now_(), start_)).count();
}

std::optional<records::DownloadProgress> SyncProgress::verifying(std::uint64_t done, std::uint64_t to_do) {
  // Nothing to verify means no event, and it keeps the division below from dividing by zero.
  if (to_do == 0) return std::nullopt;
  // Verification owns the first tenth of the scale: 30 of 120 gives 2.5, and a count past the end
  // stays at 10.
  const double value = 10.0 * std::min(1.0, static_cast<double>(done) / static_cast<double>(to_do));
  const auto now = now_();
  // The first call has no earlier instant and is due at once. Reaching the end skips the time
  // limit, so the closing event is not swallowed by one sent just before.
  const bool due = !last_verify_ || done >= to_do ||
                   std::chrono::duration_cast<std::chrono::milliseconds>(since(now, *last_verify_)) >= kEventGap;
  if (!due) return std::nullopt;
  last_verify_ = now;
  auto p = event("verifying", raise(value), platform_files_);
  p.downloaded = std::min(done, to_do);
  p.total = to_do;
  return p;
}

// Growing a deque at its end leaves its elements where they are, so the returned view stays valid,
// even for a short text stored inside the string object itself.
std::string_view SyncProgress::keep_name(std::string name) { return kept_names_.emplace_back(std::move(name)); }

// Only the plan's side of the entry is written; received and reported stay, so bytes counted
// earlier survive. The table stores the view alone, so the text behind the name must outlive the
// entry.
void SyncProgress::expect(std::string_view name, std::uint64_t size) {
  auto found = files_.find(name);
  if (found == files_.end()) found = files_.emplace(name, FileCount{}).first;
  found->second.expected = size;
  found->second.planned = true;
}

void SyncProgress::planned(std::uint32_t skipped, std::uint64_t total_bytes,
                           std::unordered_map<std::string, std::uint64_t> expected_sizes,
                           std::uint32_t planned_files) {
  // A count that arrived before the plan keeps its bytes.
  for (auto& [name, count] : files_) count.planned = false;
  files_.reserve(files_.size() + expected_sizes.size());
  for (auto& [name, size] : expected_sizes) {
    const auto known = files_.find(std::string_view(name));
    // The names in expected_sizes die with this call, so a new one is copied into kept_names_. A
    // known one reuses the key already in the table.
    expect(known != files_.end() ? known->first : keep_name(name), size);
  }
  // Recounted from scratch, because the plan changes sizes and planned flags without passing
  // through count(). A file that reported 500 bytes early and is planned at 400 is done here; an
  // empty file is not until a message names it.
  completed_ = 0;
  for (const auto& [name, count] : files_) completed_ += count.complete() ? 1 : 0;
  skipped_ = skipped;
  total_bytes_ = total_bytes;
  planned_files_ = planned_files;
  start_ = now_();
}

void SyncProgress::planned(std::uint32_t skipped, std::uint64_t total_bytes,
                           std::span<const records::ManifestFile> planned) {
  for (auto& [name, count] : files_) count.planned = false;
  files_.reserve(files_.size() + planned.size());
  for (const records::ManifestFile& file : planned) {
    // A path already written with "/" is its own name; only another spelling is kept as a text.
    if (file.path.find('\\') == std::string::npos) {
      expect(file.path, file.size);
    } else {
      std::string name = paths::normalize_separators(file.path);
      const auto known = files_.find(std::string_view(name));
      expect(known != files_.end() ? known->first : keep_name(std::move(name)), file.size);
    }
  }
  completed_ = 0;
  for (const auto& [name, count] : files_) completed_ += count.complete() ? 1 : 0;
  skipped_ = skipped;
  total_bytes_ = total_bytes;
  planned_files_ = static_cast<std::uint32_t>(
      std::min<std::size_t>(planned.size(), std::numeric_limits<std::uint32_t>::max()));
  start_ = now_();
}

records::DownloadProgress SyncProgress::first_event() {
  // With nothing to fetch the mark goes straight to 100, and raise() then holds every later event
  // there.
  auto p = total_bytes_ > 0 ? event("preparing", raise(10.0), platform_files_)
                            : event("verifying", raise(100.0), platform_files_);
  p.total = total_bytes_;
  p.completedFiles = skipped_;
  return p;
}

// Without this call last_download_ would still be the clock's epoch, and the first message could
// pass the limit at once.
void SyncProgress::transfer_started() { last_download_ = now_(); }

std::uint32_t SyncProgress::completed_files() const { return completed_; }

void SyncProgress::count(const records::TransferProgress& message) {
  // A file's count can also drop: a new attempt counts from 0 again.
  auto found = files_.find(std::string_view(message.file));
  if (found == files_.end()) found = files_.emplace(keep_name(message.file), FileCount{}).first;
  FileCount& count = found->second;
  const bool was_complete = count.complete();
  // Messages carry a file's running count, not an increment, so the old count is swapped for the
  // new. With 900 in total, a file restarting from 300 to 0 leaves 600.
  received_total_ = received_total_ - count.received + message.bytes;
  count.received = message.bytes;
  count.reported = true;
  // Only a change of state moves the counter: repeated messages for a finished file add nothing,
  // and a restarted file is taken off again.
  if (count.complete() != was_complete) was_complete ? --completed_ : ++completed_;
}

std::optional<records::DownloadProgress> SyncProgress::downloading(const records::TransferProgress& message) {
  // Counted before the time check, so a message that yields no event still shows in the next one's
  // figures.
  count(message);
  const std::uint64_t done = received_total_;
  const auto now = now_();
  if (std::chrono::duration_cast<std::chrono::milliseconds>(since(now, last_download_)) < kEventGap) {
    return std::nullopt;
  }
  last_download_ = now;
  // The floor of one millisecond keeps the speed finite when the clock has not moved since the
  // plan.
  const double elapsed = std::max(std::chrono::duration<double>(since(now, start_)).count(), 0.001);
  // An average since the plan, not a momentary rate: 6000 bytes after 3 seconds is 2000 per
  // second, and 4000 bytes left then give 2 seconds remaining.
  const double speed = static_cast<double>(done) / elapsed;
  // More bytes than planned can arrive, and the unsigned subtraction would wrap.
  const std::uint64_t left = total_bytes_ > done ? total_bytes_ - done : 0;
  const double remaining = speed > 0 ? static_cast<double>(left) / speed : 0.0;
  // Half of the bytes gives 10 + 89 * 0.5 = 54.5; all of them give 99, leaving the last point to
  // completed().
  const double value =
      total_bytes_ == 0
          ? 100.0
          : std::min(10.0 + 89.0 * std::min(1.0, static_cast<double>(done) / static_cast<double>(total_bytes_)),
                     100.0);
  auto p = event("downloading", raise(value), platform_files_);
  p.currentFile = message.file;
  p.downloaded = done;
  p.total = total_bytes_;
  p.speed = speed;
  p.elapsed = elapsed;
  p.remaining = remaining;
  // Added in 64 bits and then capped, so a large sum cannot wrap to a small count.
  const std::uint64_t completed = static_cast<std::uint64_t>(completed_files()) + skipped_;
  p.completedFiles = static_cast<std::uint32_t>(std::min<std::uint64_t>(completed, std::numeric_limits<std::uint32_t>::max()));
  return p;
}

records::DownloadProgress SyncProgress::applying() {
  auto p = event("applying", raise(99.0), platform_files_);
  // Reports the planned total as downloaded, whatever received_total_ holds.
  p.downloaded = p.total = total_bytes_;
  p.elapsed = seconds_since_start();
  p.completedFiles = planned_files_ + skipped_;
  return p;
}

// Only the table and its texts are emptied; received_total_ and completed_ stay. A message counted
// after this would open a new entry from 0 and add its bytes a second time.
void SyncProgress::transfer_applied() {
  files_ = {};
  kept_names_ = {};
}

records::DownloadProgress SyncProgress::completed() {
  auto p = event("completed", raise(100.0), platform_files_);
  p.downloaded = p.total = total_bytes_;
  p.elapsed = seconds_since_start();
  p.completedFiles = platform_files_;
  return p;
}

}  // namespace orvex::modpack_sync
