/*
 * Serves the jobs of one transfer from the source its constructor chose: a ready list, or the
 * planned files, from which take() builds each job on demand. Callers count k among the jobs left,
 * and position() maps it to a planned index once drop_served() has filled left_. Dropping
 * renumbers the jobs, so it must be over before any task takes one.
 */
#include "sync/modpack_sync/transfer_jobs.hpp"

#include <utility>

#include "net/transfer/url_text.hpp"
#include "sync/modpack_sync/bundle_download.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::modpack_sync {

TransferJobs::TransferJobs(std::vector<transfer::DownloadJob> jobs) : list_(std::move(jobs)) {}

TransferJobs::TransferJobs(std::string base_url, std::span<const records::ManifestFile> planned)
    : base_url_(std::move(base_url)), planned_(planned), from_plan_(true) {}

std::size_t TransferJobs::size() const {
  if (!from_plan_) return list_.size();
  return left_ ? left_->size() : planned_.size();
}

std::uint64_t TransferJobs::size_of(std::size_t k) const {
  return from_plan_ ? planned_[position(k)].size : list_[k].size;
}

std::string TransferJobs::path_at(std::size_t i) const { return paths::normalize_separators(planned_[i].path); }

transfer::DownloadJob TransferJobs::take(std::size_t k) {
  // The entry's texts are moved out, so for_each() and drop_served() on a list belong before the
  // first take.
  if (!from_plan_) return std::move(list_[k]);
  const records::ManifestFile& file = planned_[position(k)];
  return transfer::DownloadJob{transfer::resolve_file_url(base_url_, file.url), path_at(position(k)), file.sha256,
                               file.size};
}

void TransferJobs::for_each(
    const std::function<void(std::string path, std::uint64_t size, std::string_view sha256)>& visit) const {
  if (!from_plan_) {
    for (const transfer::DownloadJob& job : list_) visit(job.path, job.size, job.sha256);
    return;
  }
  for (std::size_t k = 0; k < size(); ++k) {
    const std::size_t i = position(k);
    visit(path_at(i), planned_[i].size, planned_[i].sha256);
  }
}

void TransferJobs::drop_served(const std::set<std::string>& served) {
  if (!from_plan_) {
    retain_unserved_jobs(list_, served);
    return;
  }
  // Built aside because size() and position() still read left_ during the loop. With four planned
  // files and the second served, left_ becomes 0, 2, 3, so k = 1 then means planned file 2.
  std::vector<std::uint32_t> left;
  for (std::size_t k = 0; k < size(); ++k) {
    const std::size_t i = position(k);
    if (!served.contains(path_at(i))) left.push_back(static_cast<std::uint32_t>(i));
  }
  left_ = std::move(left);
}

}  // namespace orvex::modpack_sync
