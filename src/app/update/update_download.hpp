// The update download: a fresh query of the record, the refusals that guard against downgrades and
// forged records, a size-capped HTTPS download into the private update folder, then the digest and
// signature of the file. Whatever fails, nothing outside the update folder has changed.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/update/update_records.hpp"
#include "app/update/update_settings.hpp"
#include "base/platform/dirs.hpp"
#include "base/records/server_update.hpp"
#include "net/http/http_client.hpp"

namespace orvex::update {

inline constexpr std::size_t kUpdateHashBlock = 1024 * 1024;

// A downloaded file that passed every check, and the record it was checked against.
struct VerifiedUpdate {
  std::filesystem::path file;
  records::ServerUpdate update;
  std::string own_version;
};

// What the download ends with when nothing fails: a file for the hand-off, or the answer for an
// offer that is not newer (nothing downloaded).
using DownloadOutcome = std::variant<VerifiedUpdate, records::UpdateInstallResult>;

// The client of the download and of its query: no user agent, the settings' long time-out, the end
// of a download that stalls, the update's redirect rule, HTTPS only.
std::expected<std::shared_ptr<http::HttpClient>, std::string> make_download_client(const UpdateSettings& settings);

// Empty, "A_REMPLIR…", or "placeholder" in any case: a digest the server never filled in.
bool is_placeholder_digest(std::string_view trimmed_digest);

// The anti-rollback refusal naming the offer and the floor ("inconnue" when there is none).
std::string anti_rollback_message(std::string_view offered, const std::optional<std::string>& floor);

// Empties (or makes) the update folder as a private folder of ours; "mkdir: {}" when it cannot.
std::expected<std::filesystem::path, std::string> prepare_update_folder(const UpdateSettings& settings);

// Every step from the query to the verified file; the error is the first refusal's text.
std::expected<DownloadOutcome, std::string> download_update(const UpdateSettings& settings,
                                                            const platform::DataDir& data_dir);

}  // namespace orvex::update
