// The jobs of one transfer, in job order: a list given whole, or the planned files themselves, each
// made into its job (URL, "/" path, digest, size) only when its file task starts. A sync of many
// files then holds the jobs in progress, not one copy of every path, URL and digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/transfer/download_job.hpp"
#include "sync/manifest/manifest_sections.hpp"

namespace orvex::modpack_sync {

class TransferJobs {
 public:
  TransferJobs() = default;
  // A list is a job list as it stands.
  TransferJobs(std::vector<transfer::DownloadJob> jobs);  // NOLINT(google-explicit-constructor)
  // The planned files, whose URLs resolve_download_jobs has accepted; they must outlive the transfer.
  TransferJobs(std::string base_url, std::span<const records::ManifestFile> planned);

  // The jobs still to fetch.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The manifest size of the k-th job still to fetch.
  std::uint64_t size_of(std::size_t k) const;
  // The k-th job still to fetch. Each k is taken once; distinct k may be taken from several threads.
  transfer::DownloadJob take(std::size_t k);

  // Every job still to fetch, in order: its path, size and digest text.
  void for_each(const std::function<void(std::string path, std::uint64_t size, std::string_view sha256)>& visit) const;
  // Keeps, in their order, the jobs whose path is not in `served`.
  void drop_served(const std::set<std::string>& served);

 private:
  std::size_t position(std::size_t k) const { return left_ ? (*left_)[k] : k; }
  std::string path_at(std::size_t i) const;

  std::vector<transfer::DownloadJob> list_;
  std::string base_url_;
  std::span<const records::ManifestFile> planned_;
  bool from_plan_ = false;
  std::optional<std::vector<std::uint32_t>> left_;  // planned positions still to fetch, once some were served
};

}  // namespace orvex::modpack_sync
