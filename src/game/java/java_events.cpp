/*
 * Hands progress records to the page's sink, treating an empty function as an error because
 * calling it would throw. A null pointer means no progress is wanted, but a pointer to an empty
 * function still fails.
 */
#include "game/java/java_events.hpp"

namespace orvex::java {

std::expected<void, std::string> emit_java_progress(const JavaProgressSink& sink,
                                                    const records::JavaDownloadProgress& progress) {
  if (!sink) return std::unexpected("no window to send event java_download_progress to");
  return sink(progress);
}

std::expected<void, std::string> try_emit_java_progress(const JavaProgressSink* sink,
                                                        const records::JavaDownloadProgress& progress) {
  if (sink == nullptr) return {};
  return emit_java_progress(*sink, progress);
}

}  // namespace orvex::java
