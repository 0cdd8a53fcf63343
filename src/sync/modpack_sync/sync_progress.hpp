// The `download_progress` figures of one sync, as a pure calculator over an injected steady clock:
// each method answers the event to send, or none when the 100 ms limit holds it back. The
// percentage of a sync never goes down: every event carries the larger of its phase's value and
// the highest sent so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/platform/clock.hpp"
#include "net/transfer/transfer_progress.hpp"
#include "sync/manifest/manifest_sections.hpp"
#include "sync/modpack_sync/sync_events.hpp"

namespace orvex::modpack_sync {

class SyncProgress {
 public:
  SyncProgress(std::uint32_t platform_files, platform::SteadyNow now);

  // The verification's callback: at most one "verifying" event per 100 ms, plus the one at the end.
  std::optional<records::DownloadProgress> verifying(std::uint64_t done, std::uint64_t to_do);

  // After the plan: fixes the start instant, the totals and the expected sizes of the planned files.
  void planned(std::uint32_t skipped, std::uint64_t total_bytes,
               std::unordered_map<std::string, std::uint64_t> expected_sizes, std::uint32_t planned_files);
  // The same from the planned files themselves (each path with "/" separators, the last of a repeated
  // path counting), whose texts the table refers to: they must outlive this object.
  void planned(std::uint32_t skipped, std::uint64_t total_bytes, std::span<const records::ManifestFile> planned);
  // "preparing" when there are bytes to fetch, else "verifying" at 100.
  records::DownloadProgress first_event();
  // The transfer has started: the 100 ms limit of the downloading events counts from now.
  void transfer_started();
  // One progress message; an event when 100 ms have passed since the last one.
  std::optional<records::DownloadProgress> downloading(const records::TransferProgress& message);
  // The same message counted, never an event: for those of a batch before its last.
  void count(const records::TransferProgress& message);
  records::DownloadProgress applying();
  // The transfer is in place: the per-file counts go (the later events do not read them).
  void transfer_applied();
  records::DownloadProgress completed();

  double percentage() const { return percentage_; }
  std::uint64_t downloaded_bytes() const { return received_total_; }
  std::uint32_t completed_files() const;

 private:
  double raise(double value);
  double seconds_since_start() const;

  std::uint32_t platform_files_;
  platform::SteadyNow now_;
  double percentage_ = 0.0;
  std::optional<std::chrono::steady_clock::time_point> last_verify_;

  std::uint32_t skipped_ = 0;
  std::uint32_t planned_files_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::chrono::steady_clock::time_point start_{};
  // One entry per planned file (and per file a message names outside the plan): what it must
  // reach and what has arrived. The names are views: of the planned files' own paths, or of the
  // texts kept below when no such path spells them.
  struct FileCount {
    std::uint64_t expected = 0;
    std::uint64_t received = 0;
    bool planned = false;
    bool reported = false;  // a message has named it: only then can it count as done
    bool complete() const { return reported && planned && received >= expected; }
  };
  void expect(std::string_view name, std::uint64_t size);
  std::string_view keep_name(std::string name);
  std::unordered_map<std::string_view, FileCount> files_;
  std::deque<std::string> kept_names_;  // never moved once stored
  std::uint64_t received_total_ = 0;  // the sum of the received counts, kept as messages arrive
  std::uint32_t completed_ = 0;       // the files whose count has reached their size, kept likewise
  std::chrono::steady_clock::time_point last_download_{};
};

}  // namespace orvex::modpack_sync
