// The progress of a Java installation as the page receives it (event `java_download_progress`).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

struct JavaDownloadProgress {
  double percentage = 0;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  double speed = 0;      // bytes per second
  double elapsed = 0;    // seconds
  double remaining = 0;  // seconds, estimated
  std::string status;    // "connecting", "downloading", "verifying", "extracting" or "completed"
  std::string message;
  std::string provider;
};
ORVEX_RECORD(JavaDownloadProgress, "JavaDownloadProgress",
             field("percentage", &JavaDownloadProgress::percentage, required),
             field("downloaded", &JavaDownloadProgress::downloaded, required),
             field("total", &JavaDownloadProgress::total, required),
             field("speed", &JavaDownloadProgress::speed, required),
             field("elapsed", &JavaDownloadProgress::elapsed, required),
             field("remaining", &JavaDownloadProgress::remaining, required),
             field("status", &JavaDownloadProgress::status, required),
             field("message", &JavaDownloadProgress::message, required),
             field("provider", &JavaDownloadProgress::provider, required))

}  // namespace orvex::records

namespace orvex::java {

inline constexpr std::string_view kJavaProgressEvent = "java_download_progress";

// Sends one progress event to the page; the error is the emission's text.
using JavaProgressSink = std::function<std::expected<void, std::string>(const records::JavaDownloadProgress&)>;

std::expected<void, std::string> emit_java_progress(const JavaProgressSink& sink,
                                                    const records::JavaDownloadProgress& progress);
// Without a sink nothing is sent, and that is a success.
std::expected<void, std::string> try_emit_java_progress(const JavaProgressSink* sink,
                                                        const records::JavaDownloadProgress& progress);

}  // namespace orvex::java
