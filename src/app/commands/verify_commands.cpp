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
#include "sync/verify/verify_installation.hpp"

namespace orvex::commands {

void add_verify_commands(CommandTable& table) {
  // The install path is taken as given: this only reads, and the page may check any folder. The
  // commands that write under a path confine it first.
  table.add("verify_modpack", Mode::async, {"request"},
            [](const records::VerifyRequest& request) -> std::expected<records::VerificationResult, std::string> {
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
