// The launcher's own Java 21: reused when the last installation finished (its sentinel is there)
// and its launcher still says 21; otherwise whatever is in the folder goes and a fresh runtime is
// provisioned. The folder is always <data>/java/21, whatever the page asks for.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/platform/dirs.hpp"
#include "game/java/java_events.hpp"
#include "game/java/java_records.hpp"
#include "game/java/java_settings.hpp"

namespace orvex::java {

inline constexpr std::string_view kJavaSentinel = ".orvex-java-ok";

// One installation at a time in the whole process: a second call waits for the first and then
// finds its runtime.
std::expected<records::JavaInstallResult, std::string> install_java_runtime(const platform::DataDir& data_dir,
                                                                            const records::JavaInstallRequest& request,
                                                                            const JavaProgressSink& sink,
                                                                            const JavaSettings& settings);

}  // namespace orvex::java
