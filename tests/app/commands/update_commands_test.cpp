// The three update commands as the page reaches them: registered, run as tasks, and the check
// recording the launch gate of the handle it is given.
#include <gtest/gtest.h>

#include <string>

#include "app/commands/command_table.hpp"
#include "app/update/update_backend.hpp"
#include "app/update/update_signer.hpp"

namespace {

using namespace orvex;

TEST(UpdateCommands, RegisteredAsTasks) {
  for (const char* name : {"check_for_update", "install_update_and_restart", "fetch_bootstrap_manifest"}) {
    const commands::Command* command = commands::application_commands().find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, commands::Mode::async) << name;
  }
}

TEST(UpdateCommands, TheCheckRecordsTheHandlesGate) {
  test::TempDir dir;
  test::UpdateBackend backend;
  records::ServerUpdate update = test::offer("2.1.0");
  update.critical = true;
  backend.offer(test::UpdateSigner::fixture().signed_update(update));
  commands::AppHandle app;
  app.app_data_dir = [&] { return platform::DataDir(dir / "data"); };
  app.update_settings = std::make_shared<update::UpdateSettings>(backend.settings(dir));
  auto result = commands::run_update_check(app);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->critical);
  EXPECT_EQ(launch::launch_gate_verdict(*app.launch_gate),
            (launch::LaunchGateVerdict{launch::LaunchGateVerdict::CriticalUpdatePending{"2.1.0"}}));
}

}  // namespace
