/*
 * Turns the install record's entries into a lookup by relative path and decides from it whether a
 * file can skip hashing. The constructor fills arrays by entry position and hands the keys to the
 * index, whose positions then address both files_ and notes_. find_noting marks the entries that
 * manifest paths reach and in_manifest reads those marks, so its answers hold only after the whole
 * find_noting pass. A table filled through emplace has no marks and uses plain lookups.
 */
#include "sync/verify/fast_path.hpp"

#include <algorithm>

#include "base/runtime/parallel_chunks.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

// Below this many entries one thread copies them out: starting threads would cost more.
constexpr std::size_t kParallelCopyMin = 16384;

}  // namespace

FastPathTable::FastPathTable(std::span<const RecordedEntry> entries, std::size_t threads) {
  const std::size_t count = entries.size();
  std::vector<std::string_view> keys(count);
  std::vector<std::uint64_t> hashes(count);
  // Bytes rather than vector<bool>: threads write neighbouring elements at once, which would be a
  // data race on packed bits.
  std::vector<std::uint8_t> usable(count);
  files_.resize(count);
  // With 20000 entries and 8 threads each chunk holds 2500; an empty record still gets a chunk
  // size of 1.
  const std::size_t workers = count < kParallelCopyMin ? 1 : std::max<std::size_t>(threads, 1);
  runtime::parallel_for_each(count, std::max<std::size_t>(1, (count + workers - 1) / workers), [&](std::size_t i) {
    const RecordedEntry& entry = entries[i];
    keys[i] = entry.path.text;
    hashes[i] = entry.path_hash;
    usable[i] = entry.size && entry.mtime;
    if (usable[i]) {
      files_[i] = RecordedFile{*entry.size, *entry.mtime,
                               entry.sha256 ? std::optional<std::string_view>(entry.sha256->text) : std::nullopt};
    }
  });
  // Value-initialised to 0, which is not_kept, so the build callback marks only the kept
  // positions.
  notes_ = std::make_unique<std::atomic<std::uint8_t>[]>(count);
  index_ = RelIndex::build(
      std::move(keys), std::move(hashes), [&](std::size_t i) { return usable[i] != 0; }, threads,
      [&](std::uint32_t position) { notes_[position].store(kept, std::memory_order_relaxed); });
}

const RecordedFile* FastPathTable::find(std::string_view rel) const {
  const std::uint32_t position = index_.find(rel);
  return position == RelIndex::none ? nullptr : &files_[position];
}

const RecordedFile* FastPathTable::find_noting(std::string_view rel, std::size_t position) const {
  if (!notes_) return find(rel);
  std::uint32_t at = RelIndex::none;
  // The position is only a hint: a replaced duplicate there is not_kept, and its file must not be
  // returned even when its text matches.
  if (position < index_.positions() && notes_[position].load(std::memory_order_relaxed) != not_kept &&
      index_.key(position) == rel) {
    at = static_cast<std::uint32_t>(position);
  } else {
    at = index_.find(rel);
    if (at == RelIndex::none) return nullptr;
  }
  notes_[at].store(index_.key(at) == rel ? noted : noted_turned, std::memory_order_relaxed);
  return &files_[at];
}

FastPathTable::Listed FastPathTable::in_manifest(std::size_t position, std::string_view text) const {
  if (!notes_ || position >= index_.positions()) return Listed::unknown;
  const std::uint8_t note = notes_[position].load(std::memory_order_relaxed);
  if (note == not_kept || index_.key(position) != text) return Listed::unknown;
  // A text spelt with "\" is no rel of the manifest, whichever rel it is read as.
  return note == noted ? Listed::yes : Listed::no;
}

void FastPathTable::emplace(std::string rel, RecordedFile file) {
  // The index views this string. A deque leaves earlier elements in place as it grows; a vector
  // would move short strings along with their characters.
  const std::string& key = owned_.emplace_back(std::move(rel));
  const std::uint32_t position = index_.add(key);
  // A new rel takes the next position, equal to files_.size(); a lower one means the rel was
  // already there.
  if (position == files_.size()) {
    files_.push_back(file);
  } else {
    owned_.pop_back();
  }
}

FastPathTable::Iterator::Iterator(const FastPathTable* table, std::size_t position)
    : table_(table), position_(position) {
  skip_replaced();
}

void FastPathTable::Iterator::skip_replaced() {
  const RelIndex& index = table_->index_;
  // If positions 0 and 2 hold the same rel, find returns 2 and position 0 is passed over.
  while (position_ < index.positions()) {
    const std::string rel = normalize_relative_path(index.key(position_));
    if (index.find(rel) == position_) return;
    ++position_;
  }
  position_ = table_->files_.size();
}

std::pair<std::string, RecordedFile> FastPathTable::Iterator::operator*() const {
  return {normalize_relative_path(table_->index_.key(position_)), table_->files_[position_]};
}

FastPathTable::Iterator& FastPathTable::Iterator::operator++() {
  ++position_;
  skip_replaced();
  return *this;
}

// The local entries may go once the table is built, but the record's strings stay viewed, so the
// record must outlive the table.
FastPathTable fast_path_table(const records::LocalInstallManifest& record) {
  std::vector<RecordedEntry> entries;
  entries.reserve(record.entries.size());
  for (const records::LocalFileEntry& entry : record.entries) entries.push_back(recorded_entry_of(entry));
  return FastPathTable(entries, 1);
}

bool trusted_by_record(const FastPathTable& table, std::string_view rel, std::uint64_t manifest_size,
                       std::string_view manifest_sha256, const FileStat& on_disk) {
  return trusted_by_record(table.find(rel), manifest_size, manifest_sha256, on_disk);
}

bool trusted_by_record(const RecordedFile* found, std::uint64_t manifest_size, std::string_view manifest_sha256,
                       const FileStat& on_disk) {
  if (found == nullptr || found->size != manifest_size) return false;
  // A recorded entry without a digest equals no manifest text, so its file is not trusted.
  if (found->sha256 != manifest_sha256) return false;
  return on_disk.mtime_seconds && on_disk.size == found->size && *on_disk.mtime_seconds == found->mtime;
}

}  // namespace orvex::verify
