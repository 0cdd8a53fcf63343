// Sending a sync's events through the host's emitter.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "sync/modpack_sync/sync_events.hpp"

namespace orvex::modpack_sync {

// Sends one named event with its payload to the page; the event system's error text when it cannot.
using EventEmitter = std::function<std::expected<void, std::string>(std::string_view event, const json::Value& payload)>;

std::expected<void, std::string> emit_download_progress(const EventEmitter& emit, const records::DownloadProgress& progress);
std::expected<void, std::string> emit_launcher_error(const EventEmitter& emit, std::string_view message);
std::expected<void, std::string> emit_download_complete(const EventEmitter& emit);

}  // namespace orvex::modpack_sync
