// verify_modpack.
#include <filesystem>
#include <utility>

#include "app/commands/command_table.hpp"
#include "base/error/try.hpp"
#include "sync/modpack_state/signed_manifest_gate.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "sync/verify/verify_records.hpp"
#include "base/runtime/thread_pool.hpp"
#include "sync/staging/recover_apply.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::commands {

void add_verify_commands(CommandTable& table) {
  // The install path is taken as given: the page may check any folder. Beyond undoing an apply
  // that never ended there, this only reads; the commands that write under a path confine it first.
  table.add("verify_modpack", Mode::async, {"request"},
            [](const records::VerifyRequest& request,
               const AppHandle& app) -> std::expected<records::VerificationResult, std::string> {
              // An apply cut short is undone first, unless a sync or a launch holds the lock: that
              // sync's own apply may be under way, and each of them has undone what it found.
              if (auto held = app.app_state->sync_lock->try_lock()) {
                staging::recover_interrupted_applies(request.installPath);
              }
              // The manifest checked is the one read from the signed raw text, never the page's object.
              auto gated = ORVEX_TRY(modpack_state::require_signed_manifest(request.manifestRaw));

              // Hashing a whole install can take minutes: keep it off the command tasks' threads.
              auto verification = runtime::spawn_blocking([manifest = std::move(gated.manifest),
                                                           root = std::filesystem::path(request.installPath),
                                                           platform = request.platform] {
                return verify::verify_installation(manifest, root, platform, true);
              });
              return ORVEX_TRY(verification.join());
            });
}

}  // namespace orvex::commands
