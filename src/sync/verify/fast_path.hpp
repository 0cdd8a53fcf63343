// The fast path of a verification: a file whose size and modification second are those the install
// record saw when the last install finished, and whose digest in the manifest is still the one the
// record installed, is trusted without being read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/verify/file_stat.hpp"
#include "sync/verify/install_record_view.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "sync/verify/rel_index.hpp"

namespace orvex::verify {

struct RecordedFile {
  std::uint64_t size;
  std::uint64_t mtime;                     // whole seconds since the Unix epoch
  std::optional<std::string_view> sha256;  // the digest the record installed (a view into the record)
};

// The record's entries with both a size and a time, keyed by their paths read as rels; a later
// duplicate replaces an earlier one. It views the texts of the record it was built from.
class FastPathTable {
 public:
  FastPathTable() = default;
  // Built on at most `threads` threads.
  FastPathTable(std::span<const RecordedEntry> entries, std::size_t threads);
  // The rels given to emplace are viewed where they are kept: a copy would view the original's.
  FastPathTable(const FastPathTable&) = delete;
  FastPathTable& operator=(const FastPathTable&) = delete;
  FastPathTable(FastPathTable&&) = default;
  FastPathTable& operator=(FastPathTable&&) = default;

  bool empty() const { return index_.empty(); }
  std::size_t size() const { return index_.size(); }
  const RecordedFile* find(std::string_view rel) const;

  // The same answer as find, looked for first at `position`: a record lists its entries in the
  // order of the manifest's files, as a rule, and the entry there is then found without a lookup.
  // The rel is noted as one the manifest has, for in_manifest. Safe from several threads at once.
  const RecordedFile* find_noting(std::string_view rel, std::size_t position) const;

  // Once find_noting saw every rel of the manifest: whether `text`, the record's `files` text at
  // `position`, is one of those rels as written. Unknown when the notes cannot tell: the text is
  // not that of the entry at its position, or that entry is not the one kept for its rel (a table
  // built by hand has no notes).
  enum class Listed : std::uint8_t { yes, no, unknown };
  Listed in_manifest(std::size_t position, std::string_view text) const;

  // Adds a file under `rel` unless the table already has that rel (a table built by hand).
  void emplace(std::string rel, RecordedFile file);

  // Each rel with its file, the rel spelt with "/" (read in no particular order).
  class Iterator {
   public:
    std::pair<std::string, RecordedFile> operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator&) const = default;

   private:
    friend class FastPathTable;
    Iterator(const FastPathTable* table, std::size_t position);
    void skip_replaced();
    const FastPathTable* table_;
    std::size_t position_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, files_.size()); }

 private:
  // What find_noting learnt of each position of a table built from a record.
  enum Note : std::uint8_t {
    not_kept,      // not the entry the table keeps for its rel
    kept,          // the entry kept for its rel, which no rel of the manifest met so far
    noted,         // the entry kept for a rel of the manifest, its text spelt as that rel
    noted_turned,  // the entry kept for a rel of the manifest, its text spelt with "\"
  };

  std::deque<std::string> owned_;  // the rels given to emplace
  std::vector<RecordedFile> files_;  // by position in the index
  RelIndex index_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> notes_;  // by position; none in a table built by hand
};

// The table of a record read whole.
FastPathTable fast_path_table(const records::LocalInstallManifest& record);

// Whether the record vouches for the file at `rel`: the recorded size is both the manifest's and
// the one on disk, the recorded digest is byte for byte the manifest's, and the modification second
// on disk is the recorded one (a time before the epoch never is). The manifest's size and digest
// count because a new manifest may change a file whose record and disk still agree with each other,
// keeping its length.
bool trusted_by_record(const FastPathTable& table, std::string_view rel, std::uint64_t manifest_size,
                       std::string_view manifest_sha256, const FileStat& on_disk);
// The same rule, the record's file already found (none: not in the record).
bool trusted_by_record(const RecordedFile* recorded, std::uint64_t manifest_size, std::string_view manifest_sha256,
                       const FileStat& on_disk);

}  // namespace orvex::verify
