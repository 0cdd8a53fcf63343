// The asset index of the game version: fetched when it is missing, checked by SHA-1 when the version
// record gives one.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/error/context_error.hpp"
#include "net/http/http_client_config.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::launch {

// The index's own client: the launcher's user agent, 30 s in all, the end of a reply that stalls, no
// redirect.
http::HttpClientConfig asset_index_client_config();

std::expected<void, std::string> verify_asset_index_sha1(std::string_view bytes, std::string_view expected);

// Without an "assetIndex"."url" nothing is fetched and nothing fails. The index is written under its
// final name only once accepted, through a temporary name, so an interrupted write never leaves a
// truncated index that would not be fetched again.
std::expected<void, error::ContextError> download_asset_index(const json::Value& record,
                                                              const std::filesystem::path& index_path,
                                                              http::TestSettingsRef test = nullptr);

}  // namespace orvex::launch
