// Payloads of the events a sync sends to the page. Only written (compact).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

// Event `download_progress`. Times in seconds, speed in bytes per second; a phase that does not
// measure one leaves it at 0, and a non-finite value goes out as null.
struct DownloadProgress {
  std::string currentFile;  // empty when none
  double percentage = 0;    // 0 to 100
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  double speed = 0;
  double elapsed = 0;
  double remaining = 0;
  std::uint32_t completedFiles = 0;
  std::uint32_t totalFiles = 0;
  std::string status;  // the producer's phase word ("verifying", "applying", "completed")
};
ORVEX_RECORD(DownloadProgress, "DownloadProgress",
             field("currentFile", &DownloadProgress::currentFile, required),
             field("percentage", &DownloadProgress::percentage, required),
             field("downloaded", &DownloadProgress::downloaded, required),
             field("total", &DownloadProgress::total, required),
             field("speed", &DownloadProgress::speed, required),
             field("elapsed", &DownloadProgress::elapsed, required),
             field("remaining", &DownloadProgress::remaining, required),
             field("completedFiles", &DownloadProgress::completedFiles, required),
             field("totalFiles", &DownloadProgress::totalFiles, required),
             field("status", &DownloadProgress::status, required))

// Event `launcher_error`.
struct LauncherErrorPayload {
  std::string message;
};
ORVEX_RECORD(LauncherErrorPayload, "LauncherErrorPayload",
             field("message", &LauncherErrorPayload::message, required))

// Event `download_complete` carries no record, only this literal.
inline constexpr std::string_view kDownloadCompletePayload = "true";

}  // namespace orvex::records
