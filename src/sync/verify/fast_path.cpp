#include "sync/verify/fast_path.hpp"

#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

FastPathTable::FastPathTable(std::span<const RecordedEntry> entries, std::size_t threads) {
  std::vector<std::string_view> keys(entries.size());
  std::vector<std::uint64_t> hashes(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = entries[i].path.text;
    hashes[i] = entries[i].path_hash;
  }
  files_.resize(entries.size());
  index_ = RelIndex::build(
      std::move(keys), std::move(hashes),
      [&](std::size_t i) {
        const RecordedEntry& entry = entries[i];
        if (!entry.size || !entry.mtime) return false;
        files_[i] = RecordedFile{*entry.size, *entry.mtime,
                                 entry.sha256 ? std::optional<std::string_view>(entry.sha256->text) : std::nullopt};
        return true;
      },
      threads);
}

const RecordedFile* FastPathTable::find(std::string_view rel) const {
  const std::uint32_t position = index_.find(rel);
  return position == RelIndex::none ? nullptr : &files_[position];
}

void FastPathTable::emplace(std::string rel, RecordedFile file) {
  const std::string& key = owned_.emplace_back(std::move(rel));
  const std::uint32_t position = index_.add(key);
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

FastPathTable fast_path_table(const records::LocalInstallManifest& record) {
  std::vector<RecordedEntry> entries;
  entries.reserve(record.entries.size());
  for (const records::LocalFileEntry& entry : record.entries) entries.push_back(recorded_entry_of(entry));
  return FastPathTable(entries, 1);
}

bool trusted_by_record(const FastPathTable& table, std::string_view rel, std::uint64_t manifest_size,
                       std::string_view manifest_sha256, const FileStat& on_disk) {
  const RecordedFile* found = table.find(rel);
  if (found == nullptr || found->size != manifest_size) return false;
  if (found->sha256 != manifest_sha256) return false;
  return on_disk.mtime_seconds && on_disk.size == found->size && *on_disk.mtime_seconds == found->mtime;
}

}  // namespace orvex::verify
