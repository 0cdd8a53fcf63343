// One sync called from the page in the real web view: its progress and its end reach the page.
#include <gtest/gtest.h>

#include "app/commands/command_table.hpp"
#include "base/json/parse.hpp"
#include "shell/bridge/page_calls.hpp"
#include "shell/web_view_fixture.hpp"
#include "app/commands/sync_fixture.hpp"

namespace orvex::shell {
namespace {

// Runs a modpack sync end to end from script in a loaded page. The fixture serves the pack's
// files, the page invokes sync_modpack through the bridge, and the app's event sink carries
// progress back to the page, where a script collects it. The test checks the command's answer
// first, then the collected events.
class SyncInPage : public modpack_sync::test::SyncFixture {};

TEST_F(SyncInPage, ThePageGetsProgressAndTheEnd) {
  ASSERT_TRUE(testing::gtk_ready()) << "no display";
  PageCallContext context;
  commands::add_sync_commands(context.commands);
  add_platform_commands(context.commands, context.platform);
  // The sink is set before the page exists; the target gets its bridge further down, once the page
  // has loaded.
  auto target = std::make_shared<EventTarget>();
  app->event_sink = EventTarget::sink(target, "main");
  context.app = app;

  testing::TestWebView page([&context](commands::Invocation call) { route_page_call(context, std::move(call)); }, true);
  ASSERT_TRUE(page.load("orvex://localhost/"));
  target->attach(page.bridge().weak_from_this());
  // Must be set before the script below calls listen, which registers with these listeners.
  context.platform->listeners = &page.bridge().listeners();
  ASSERT_EQ(page.call(R"(
      window.__got = [];
      window.addEventListener('orvex:native-event', (e) => window.__got.push(e.detail));
      await window.__ORVEX_IPC__.invoke('plugin:event|listen', { event: 'download_progress' });
      await window.__ORVEX_IPC__.invoke('plugin:event|listen', { event: 'download_complete' });
      return 'listening';)"),
            R"("listening")");

  const std::vector<modpack_sync::test::PackFile> files = {{"a.txt", "alpha"}, {"mods/b.jar", std::string(300'000, 'b')}};
  serve(files);
  const std::string args = request_json(manifest("1.0.0", files), true);
  // A rejected call comes back as "error:" text, which is no JSON object, so the assertion below
  // prints it.
  const std::string answer = page.call(
      "try { return await window.__ORVEX_IPC__.invoke('sync_modpack', JSON.parse(input)); }"
      " catch (e) { return 'error:' + e.message; }",
      args);
  auto result = json::parse(answer);
  ASSERT_TRUE(result && result->if_object()) << answer;
  EXPECT_EQ(*result->find("downloadedFiles")->if_u64(), 2u);

  std::string got;
  // Events may reach the page after the answer does, so the list is read again until the last one
  // is there.
  ASSERT_TRUE(testing::spin_until(
      [&] {
        // A payload without a status is written as it is: true gives "download_complete:true".
        got = page.call("return window.__got.map((d) => d.event + ':' + (d.payload.status ?? d.payload)).join(',');");
        return got.find("download_complete") != std::string::npos;
      },
      std::chrono::seconds(30)));
  EXPECT_NE(got.find("download_progress:preparing"), std::string::npos) << got;
  // The comma joins neighbours, so no event may come between the two.
  EXPECT_NE(got.find("download_progress:completed,download_complete:true"), std::string::npos) << got;
}

}  // namespace
}  // namespace orvex::shell
