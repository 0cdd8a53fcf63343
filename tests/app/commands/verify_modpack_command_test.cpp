// verify_modpack through the dispatcher: the signed raw manifest decides, the install path is used
// as given, and every failure is the command's one error text.
#include <gtest/gtest.h>

#include <future>

#include "app/commands/dispatcher.hpp"
#include "base/json/writer.hpp"
#include "support/command_caller.hpp"
#include "support/manifest_signer.hpp"
#include "sync/modpack_state/signed_manifest_gate.hpp"
#include "base/records/record.hpp"
#include "sync/verify/verify_records.hpp"
#include "support/install_fixture.hpp"

namespace orvex::commands {
namespace {

// Runs verify_modpack against a temporary install and compares the report or the error text. The
// fixture's constructor lays out an install with a different outcome for each file and signs a
// manifest listing them; `args` wraps a raw text in a request, and `call_verify` sends it on a new
// AppHandle, so calls share no handle state. The raw text is fixed once signed, so entries added
// to `fx` afterwards would not be in it.
commands::Answer call_verify(const json::Value& args) {
  return test::call_command(std::make_shared<AppHandle>(), "verify_modpack", args);
}

// A length above 1 means an entry already follows the bracket, so a comma is due; an empty list
// gives `[]`.
std::string files_json(const std::vector<records::ManifestFile>& files) {
  std::string out = "[";
  for (const auto& file : files) {
    if (out.size() > 1) out += ",";
    out += records::to_compact(file);
  }
  return out + "]";
}

class VerifyModpackCommand : public ::testing::Test {
 protected:
  VerifyModpackCommand() {
    fx.add("mods/good.jar", "good");
    // "tampered" and "original" are both eight bytes long, so the digest has to reveal the
    // difference, not the size.
    fx.add("mods/bad.jar", "tampered").sha256 = fx.sha256_of("original");
    // Listed with a backslash, yet the report names it `config/absent.toml`.
    fx.add_listed("config\\absent.toml", "absent");
    // Meant for macos-arm64 only, while the request asks for windows-x64, so its absence must not
    // be reported as missing.
    fx.add_listed("natives/mac.dylib", "m", std::vector<std::string>{"macos-arm64"});
    fx.write("mods/old.jar", "old");
    // The record names old.jar but the manifest does not, which is what makes it stale.
    fx.write_record({"mods/good.jar", "mods/old.jar"});
    raw = test::ManifestSigner::fixture().sign(test::manifest_text("1.4.0", files_json(fx.manifest().files)));
  }

  // The page's arguments; the typed manifest lists nothing, so only the raw text can give files.
  json::Value args(std::optional<std::string> manifest_raw, std::string install_path) const {
    records::VerifyRequest request;
    request.manifest = *records::parse_modpack_manifest(test::manifest_text());
    request.manifestRaw = std::move(manifest_raw);
    request.installPath = std::move(install_path);
    request.platform = "windows-x64";
    return json::Object{{"request", records::to_value(request)}};
  }

  test::InstallFixture fx;
  std::string raw;
};

TEST_F(VerifyModpackCommand, ReportsTheInstallAgainstTheSignedText) {
  // The fixture's temporary folder lies outside every launcher folder: it is not confined.
  Answer answer = call_verify(args(raw, fx.root().string()));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json::Value& result = *answer;
  ASSERT_NE(result.find("checkedAt"), nullptr);
  json::Value without_time = result;
  // The time differs on every run, so it is checked for presence and then removed before the exact
  // comparison.
  without_time.if_object()->erase("checkedAt");
  EXPECT_EQ(json::to_compact(without_time),
            R"({"corrupted":["mods/bad.jar"],"missing":["config/absent.toml"],"stale":["mods/old.jar"],"valid":false})");
}

TEST_F(VerifyModpackCommand, FailuresAreTheCommandsText) {
  struct Case {
    const char* name;
    // Arguments and expected errors are built inside the loop, under the trace that names the
    // case.
    std::function<json::Value()> arguments;
    std::function<std::string()> error;
  };
  const std::vector<Case> cases = {
      {"no request", [] { return json::Value(json::Object{}); },
       [] {
         return std::string(
             "invalid args `request` for command `verify_modpack`: command verify_modpack missing required key request");
       }},
      {"no raw manifest", [&] { return args(std::nullopt, fx.root().string()); },
       [] { return modpack_state::require_signed_manifest(std::nullopt).error(); }},
      {"raw manifest signed by another key",
       [&] { return args(test::ManifestSigner::fresh().sign(test::manifest_text()), fx.root().string()); },
       [] {
         return std::string("Signature du manifest invalide. Synchronisation bloquee pour proteger l'installation.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer = call_verify(c.arguments());
    ASSERT_FALSE(answer.has_value());
    // Comparing the whole text also shows that no detail is added to the refusal.
    EXPECT_EQ(answer.error(), c.error());
  }
}

}  // namespace
}  // namespace orvex::commands
