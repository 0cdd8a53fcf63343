// What a verification reads of `.orvex-manifest.json`: the `files` texts and, of each entry, its
// path, digest, size and time, as views into the record's text rather than copies. The text is
// checked exactly as read_local_install_manifest checks it (the same answer, the same error texts);
// a long record's lists are read on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/records/record.hpp"
#include "sync/verify/local_install_manifest.hpp"

namespace orvex::verify {

// A JSON string of the record, not copied.
struct ViewText {
  std::string_view text;
};

// A JSON string the record must hold there, checked as read and then dropped.
struct CheckedText {};

// One entry as the fast path reads it.
struct RecordedEntry {
  ViewText path;
  std::optional<ViewText> sha256;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> mtime;
  std::optional<CheckedText> version;
  std::uint64_t path_hash = 0;  // rel_hash(path.text), filled in by whoever reads the entry
};

// The entry as views into a record read whole, which must outlive it.
RecordedEntry recorded_entry_of(const records::LocalFileEntry& entry);

class InstallRecordView {
 public:
  // The record's `files`, in its order and as stored.
  std::span<const ViewText> files() const { return files_; }
  std::span<const RecordedEntry> entries() const { return entries_; }

  // The record read from `text`. Its answer and error texts are parse_local_install_manifest's.
  static std::expected<InstallRecordView, std::string> parse(std::string text);

 private:
  // The text read by the typed reader, the views then looking into its copies.
  std::expected<InstallRecordView, std::string> read_whole() &&;

  std::unique_ptr<const std::string> text_;
  // A text written with escapes is read whole first; the views then look into this copy.
  std::unique_ptr<const records::LocalInstallManifest> whole_;
  std::vector<ViewText> files_;
  std::vector<RecordedEntry> entries_;
};

// The answers and texts of read_local_install_manifest.
std::expected<InstallRecordView, std::string> read_install_record_view(const std::filesystem::path& record_file);

}  // namespace orvex::verify
