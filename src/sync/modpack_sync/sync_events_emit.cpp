/*
 * Turns a sync's typed payloads into JSON values and passes them, with their event names, to the
 * caller's emitter. The public functions all go through send, which hands the emitter's own result
 * back unchanged.
 */
#include "sync/modpack_sync/sync_events_emit.hpp"

#include "base/records/record.hpp"

namespace orvex::modpack_sync {

namespace {

std::expected<void, std::string> send(const EventEmitter& emit, std::string_view event, const json::Value& payload) {
  // Calling an empty std::function throws std::bad_function_call, so a missing window is answered
  // with an error text instead.
  if (!emit) return std::unexpected("no window to send event " + std::string(event) + " to");
  return emit(event, payload);
}

}  // namespace

std::expected<void, std::string> emit_download_progress(const EventEmitter& emit,
                                                        const records::DownloadProgress& progress) {
  return send(emit, "download_progress", records::to_value(progress));
}

std::expected<void, std::string> emit_launcher_error(const EventEmitter& emit, std::string_view message) {
  return send(emit, "launcher_error", records::to_value(records::LauncherErrorPayload{std::string(message)}));
}

std::expected<void, std::string> emit_download_complete(const EventEmitter& emit) {
  return send(emit, "download_complete", json::Value(true));
}

}  // namespace orvex::modpack_sync
