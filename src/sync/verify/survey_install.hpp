// The first look a verification takes at an install: for every platform file, one join and one
// metadata read decide whether it is missing, corrupted without being read, vouched for by the
// install record, or still to be hashed. Nothing is read of the files' contents.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync/manifest/manifest_sections.hpp"
#include "sync/verify/fast_path.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/hash_job.hpp"

namespace orvex::verify {

enum class Finding {
  missing,       // its metadata cannot be read
  blank_digest,  // present, but the manifest gives no digest to compare: corrupted, never read
  trusted,       // the install record vouches for it (fast path)
  to_hash,
};

// The rule for one file the join admitted, in this order: absent, blank digest, fast path, hash.
Finding file_finding(const records::ManifestFile& file, std::string_view rel, const std::optional<FileStat>& on_disk,
                     const FastPathTable& table);

// What the install holds, each list in manifest order.
// The jobs view the surveyed manifest's paths and digests, which must outlive them.
struct InstallSurvey {
  std::vector<std::string> missing;
  std::vector<std::string> blank_digest;
  std::vector<HashJob> jobs;  // size: the length on disk
  // The paths whose "\" the survey turned, for the jobs that view them: a list's elements stay
  // where they are when the list is moved or spliced.
  std::list<std::string> turned_paths;
};

// What a survey reads of the disk before it looks at the record: each file's metadata (one call
// relative to its folder for a plain file, the full join and a read through links otherwise), or
// the join's refusal. It needs nothing of the record, so it can be made while the record is read.
class InstallLooks {
 public:
  InstallLooks(InstallLooks&&) noexcept;
  InstallLooks& operator=(InstallLooks&&) noexcept;
  ~InstallLooks();

  struct Data;  // the survey's own

 private:
  explicit InstallLooks(std::unique_ptr<Data> data);
  friend InstallLooks look_at_install(std::span<const records::ManifestFile* const> files,
                                      const std::filesystem::path& install_root,
                                      std::optional<std::size_t> processors);
  friend std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                                  const InstallLooks& looks, const FastPathTable& table);
  std::unique_ptr<Data> data_;
};

// The looks at every file of `files`, stopped at the first one in manifest order whose path the
// join refuses. Large installs spread them over as many threads as the hashing would use
// (`processors` as for `hash_chunk_size`).
InstallLooks look_at_install(std::span<const records::ManifestFile* const> files,
                             const std::filesystem::path& install_root, std::optional<std::size_t> processors);

// Every file of `files`, from the looks made of the same list (on as many threads); a refused join
// ends the survey with the join's text. Every file's rel goes through table.find_noting, at the
// file's position in `files`.
std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                         const InstallLooks& looks, const FastPathTable& table);

// Both steps, one after the other.
std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors);
std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors);

}  // namespace orvex::verify
