#include "app/update/update_install.hpp"

#include <atomic>
#include <optional>
#include <utility>
#include <variant>

#include "app/update/update_download.hpp"
#include "base/error/try.hpp"

namespace orvex::update {

namespace {

// Holds the single-flight flag; gives it back when it goes, unless the launcher is on its way out.
class SingleFlight {
 public:
  static std::optional<SingleFlight> take(std::atomic<bool>& flag) {
    bool expected = false;
    if (!flag.compare_exchange_strong(expected, true)) return std::nullopt;
    return SingleFlight(flag);
  }
  SingleFlight(SingleFlight&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  SingleFlight& operator=(SingleFlight&&) = delete;
  ~SingleFlight() {
    if (flag_ != nullptr) flag_->store(false);
  }
  void keep() { flag_ = nullptr; }

 private:
  explicit SingleFlight(std::atomic<bool>& flag) : flag_(&flag) {}
  std::atomic<bool>* flag_;
};

}  // namespace

std::atomic<bool>& update_in_progress() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::expected<records::UpdateInstallResult, std::string> install_update(const UpdateSettings& settings,
                                                                        const platform::DataDir& data_dir,
                                                                        const LauncherProcess& process,
                                                                        std::atomic<bool>& in_progress) {
  auto flight = SingleFlight::take(in_progress);
  if (!flight) return std::unexpected("Mise à jour déjà en cours");
  auto downloaded = ORVEX_TRY(download_update(settings, data_dir));
  if (auto* answer = std::get_if<records::UpdateInstallResult>(&downloaded)) return *answer;
  auto handed = hand_off_linux(std::get<VerifiedUpdate>(downloaded), settings, process);
  // The launcher is quitting: no second install may start in what is left of it.
  if (handed) flight->keep();
  return handed;
}

}  // namespace orvex::update
