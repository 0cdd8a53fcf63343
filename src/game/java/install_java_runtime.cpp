/*
 * Decides between reusing the kept runtime and provisioning a new one, under a process-wide lock.
 * A kept runtime must pass three tests in turn: the sentinel exists, a launcher is found, and its
 * probe reports the required major. Failing one of them leads to the removal of the folder and a
 * new installation, after which the sentinel is written last. The sentinel therefore marks an
 * installation that ran to its end.
 */
#include "game/java/install_java_runtime.hpp"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/runtime/sync_lock.hpp"
#include "base/text/path_text.hpp"
#include "game/java/auto_install_java.hpp"
#include "game/java/find_java_executable.hpp"
#include "game/java/java_probe.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = log::kJavaRuntimeTarget;

// The launcher of a kept runtime: the plain layout, then the two macOS bundle layouts.
std::optional<fs::path> kept_launcher(const fs::path& install_dir) {
  const std::string executable(platform::java_platform.executable);
  const fs::path candidates[] = {
      install_dir / "bin" / executable,
      install_dir / "OrvexJavaRuntime.jdk" / "Contents" / "Home" / "bin" / "java",
      install_dir / "Contents" / "Home" / "bin" / "java",
  };
  for (const fs::path& candidate : candidates) {
    if (path_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

// A function-local static is built once, on first use, even with several threads, so all callers
// share one lock.
runtime::SyncLock& installation_lock() {
  static runtime::SyncLock lock;
  return lock;
}

}  // namespace

std::expected<records::JavaInstallResult, std::string> install_java_runtime(const platform::DataDir& data_dir,
                                                                            const records::JavaInstallRequest& request,
                                                                            const JavaProgressSink& sink,
                                                                            const JavaSettings& settings) {
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir: {}", data_dir.error()));
  const fs::path install_dir = *data_dir / "java" / "21";
  const fs::path sentinel = install_dir / std::string(kJavaSentinel);
  const std::string install_text = text::lossy_path_text(install_dir);
  // The requested folder is only compared for the log; no path below is built from it.
  if (request.targetDir != install_text) {
    log::debug(kTarget, "install_java_runtime: targetDir renderer ignoré (sécu F7) ; cible native = {}", install_text);
  }

  // Two installations would share this folder, the archive and the download file: one could
  // promote a half-written runtime or remove the one the other just installed.
  auto held = installation_lock().try_lock();
  // The lock is tried first only so that a wait can be logged. It is held until the function
  // returns, covering the probe, the removal and the installation.
  if (!held) {
    log::debug(kTarget, "install_java_runtime: une autre installation est en cours, attente");
    held = installation_lock().lock();
  }

  // Looked at only once the lock is held; an earlier check could miss the runtime that another
  // call was just finishing.
  if (path_exists(install_dir)) {
    if (path_exists(sentinel)) {
      if (auto launcher = kept_launcher(install_dir)) {
        const std::string launcher_text = text::lossy_path_text(*launcher);
        // A version of "21.0.4" gives major 21 and the runtime is returned as "cached". A major of
        // 17, an unreadable version or a launcher that does not answer falls through to the
        // removal below.
        auto probed = probe_java_runtime(*launcher, settings.probe_limit);
        if (!probed) {
          log::warn(kTarget, "Sonde du Java caché échouée à {} — runtime corrompu, re-provisionnement.", launcher_text);
        } else if (probed->major == kRequiredMajor) {
          return records::JavaInstallResult{launcher_text, probed->version, "cached", install_text};
        } else {
          log::warn(kTarget, "Java caché version inattendue (major={}, attendu {}, \"{}\") — re-provisionnement.",
                    probed->major ? fmt::format("Some({})", *probed->major) : std::string("None"), kRequiredMajor,
                    probed->version);
        }
      }
    } else {
      log::warn(kTarget, "Runtime Java sans sentinelle de succès à {} — re-provisionnement.", install_text);
    }
    // Whatever is left, the promotion deals with it.
    settings.files.remove_all(install_dir);
  }

  records::JavaInstallResult installed = ORVEX_TRY(auto_install_java(sink, install_dir, settings));
  // A failed write is only logged, as the runtime itself is usable; without the sentinel the next
  // call will provision again.
  if (auto written = settings.files.write_file(sentinel, "ok"); !written) {
    log::warn(kTarget, "Impossible d'écrire la sentinelle Java {}: {}", text::lossy_path_text(sentinel),
              written.error());
  }
  return installed;
}

}  // namespace orvex::java
