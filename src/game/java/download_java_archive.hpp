// Streaming a vendor's archive to the download file, with progress events at most every 100 ms.
// No more than the archive may ever unpack to is accepted, announced or received: a link or a
// redirect the vendor does not control cannot fill the disk before the digest is checked.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/java/java_events.hpp"
#include "game/java/java_settings.hpp"
#include "net/http/http_client_config.hpp"

namespace orvex::java {

// No user agent, the settings' time-out for the whole archive, the end of a download that stalls.
http::HttpClientConfig archive_client_config(const JavaSettings& settings);

std::expected<void, std::string> download_java_archive(const JavaProgressSink* sink, const std::string& url,
                                                       const std::filesystem::path& download_file, std::uint64_t size,
                                                       std::string_view provider, const JavaSettings& settings);

}  // namespace orvex::java
