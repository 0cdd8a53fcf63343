// The page bridge under the real web view: calls, refusals, worker answers, events, foreign pages
// and navigation.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <expected>
#include <string>
#include <thread>

#include "app/commands/command_table.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "shell/bridge/page_calls.hpp"
#include "shell/shell_fakes.hpp"
#include "shell/web_view_fixture.hpp"
#include "support/log_capture.hpp"

namespace orvex::shell {
namespace {

using testing::TestWebView;

// A plain HTTP page on loopback: a page that is not ours.
class ForeignPage {
 public:
  ForeignPage() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        (void)::read(client, buffer, sizeof buffer);
        const std::string body = "<!doctype html><title>foreign</title><p>not the launcher</p>";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)::write(client, reply.data(), reply.size());
        ::close(client);
      }
    });
  }
  ~ForeignPage() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::gtk_ready()) << "no display";
    commands::add_host_commands(table_);
    table_.add("download_modpack_parallel", commands::Mode::async, [this] {
      ++forbidden_reached_;
      return nullptr;
    });
    // Answers from a worker thread, after the caller has long returned.
    table_.add("sync_modpack", commands::Mode::async,
               [main = std::this_thread::get_id()](const commands::Call& call) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 json::Object answer;
                 answer.emplace("onWorker", std::this_thread::get_id() != main);
                 answer.emplace("echo", call.args);
                 return json::Value(std::move(answer));
               });
    context_.app = std::make_shared<commands::AppHandle>();
    context_.platform->window = [this](std::string_view label) -> std::shared_ptr<WindowHandle> {
      return label == "main" ? window_ : nullptr;
    };
    context_.platform->version = "2.0.10";
    add_platform_commands(table_, context_.platform);
  }

  PageCallHandler handler() {
    return [this](commands::Invocation call) {
      ++calls_;
      route_page_call(context_, std::move(call));
    };
  }

  std::shared_ptr<testing::Journal> journal_ = std::make_shared<testing::Journal>();
  std::shared_ptr<testing::FakeWindow> window_ = std::make_shared<testing::FakeWindow>("main", journal_);
  PageCallContext context_;
  commands::CommandTable& table_ = context_.commands;
  std::atomic<int> forbidden_reached_{0};
  std::atomic<int> calls_{0};
};

// A refusal rejects with an Error whose message is the host's text.
constexpr const char* kInvoke =
    "try { return await window.__ORVEX_IPC__.invoke(...JSON.parse(input)); }"
    " catch (e) { return 'error:' + (e instanceof Error ? e.message : 'not an Error: ' + String(e)); }";

TEST_F(PageBridgeTest, CallsFromOurPageAreAnsweredOrRefused) {
  TestWebView page(handler(), /*navigation_rule=*/true);
  ASSERT_TRUE(page.load("orvex://localhost/"));
  context_.platform->listeners = &page.bridge().listeners();

  struct Case {
    const char* call;      // [cmd, args] as JSON
    std::string expected;  // JSON answer, or "error:" + the refusal
  };
  const Case cases[] = {
      {R"(["is_auth_gated_build", {}])", "true"},
      {R"(["is_auth_gated_build", {"whatever": [1, {"x": null}]}])", "true"},
      {R"(["sync_modpack", {"request": {"installPath": "é \u2028 \"q\""}}])",
       "{\"onWorker\":true,\"echo\":{\"request\":{\"installPath\":\"é \u2028 \\\"q\\\"\"}}}"},
      {R"(["download_modpack_parallel", {}])", R"("error:Command download_modpack_parallel not allowed by ACL")"},
      {R"(["uninstall_launcher", {}])", R"("error:Command uninstall_launcher not allowed by ACL")"},
      {R"(["IS_AUTH_GATED_BUILD", {}])", R"("error:Command IS_AUTH_GATED_BUILD not allowed by ACL")"},
      {R"(["launch_minecraft", {}])", R"("error:command launch_minecraft not found")"},
      {R"(["plugin:app|version", {}])", R"("2.0.10")"},
      {R"(["plugin:window|minimize", {"label": "main"}])", "null"},
      {R"(["plugin:window|close", {"label": "main"}])", "null"},
      {R"(["plugin:window|set_title", {"label": "main"}])", R"("error:Command plugin:window|set_title not allowed by ACL")"},
  };
  // An object's members may reach the page in any order: answers are compared as JSON values.
  const auto as_value = [](const std::string& text) {
    const auto value = json::parse(text);
    return value ? json::to_compact(*value) : text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(as_value(page.call(kInvoke, c.call)), as_value(c.expected));
  }
  EXPECT_EQ(forbidden_reached_.load(), 0);
  // Closing window `main` from the page only hides it.
  const auto entries = journal_->entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "main.hide"), entries.end());
}

// Posts {cmd, args} straight to the message handler, as any script of the page can, then a good
// call: answers "answer:" + the JSON text or "error:" + the refusal ({error} or a rejection), for both.
constexpr const char* kPostRaw = R"(
    const post = (cmd, args) => window.webkit.messageHandlers.orvex.postMessage({ cmd, args });
    const outcome = async (cmd, args) => {
      try {
        const answer = await post(cmd, args);
        return typeof answer === 'string' ? 'answer:' + answer : 'error:' + answer.error;
      } catch (e) {
        return 'error:' + (e instanceof Error ? e.message : 'not an Error: ' + String(e));
      }
    };
    const [cmd, args] = JSON.parse(input);
    return [await outcome(cmd, args), await outcome('is_auth_gated_build', '{}')];)";

// The page's texts are JS strings: every character of the name and of the argument text counts,
// and a string that is not well-formed UTF-16 is no text at all.
TEST_F(PageBridgeTest, TheWholeNameAndArgumentTextAreRead) {
  using namespace std::string_literals;
  std::atomic<int> platform_runs{0};
  table_.add("detect_platform", commands::Mode::sync, [&] {
    ++platform_runs;
    return "linux";
  });
  TestWebView page(handler(), true);
  ASSERT_TRUE(page.load("orvex://localhost/"));

  struct Case {
    const char* call;      // [cmd, args] as JSON: the escapes become the page's own characters
    std::string expected;  // "answer:" + the JSON answer, or "error:" + the refusal
  };
  const Case cases[] = {
      // The name: exactly a known one, or refused under its full name.
      {R"(["detect_platform\u0000x", "{}"])", "error:Command detect_platform\0x not allowed by ACL"s},
      {R"(["detect_platform\u0000", "{}"])", "error:Command detect_platform\0 not allowed by ACL"s},
      {R"(["detect_platform ", "{}"])", "error:Command detect_platform  not allowed by ACL"},
      {R"(["detect_platform\ud800", "{}"])", "error:invalid page message: invalid unicode code point"},
      {R"(["detect_\udc00platform", "{}"])", "error:invalid page message: invalid unicode code point"},
      // The argument text: one whole JSON value of well-formed text.
      {R"(["detect_platform", "{}\u0000 not json"])",
       "error:invalid args for command detect_platform: trailing characters at line 1 column 3"},
      {R"(["detect_platform", "{} {}"])",
       "error:invalid args for command detect_platform: trailing characters at line 1 column 4"},
      {R"(["detect_platform", "{\"a\": \"\u0000\"}"])",
       "error:invalid args for command detect_platform: control character (\\u0000-\\u001F) found while parsing a "
       "string at line 1 column 8"},
      {R"(["detect_platform", "{}\ud800"])",
       "error:invalid args for command detect_platform: invalid unicode code point at line 1 column 3"},
      {R"(["detect_platform", "{\n\"é\": \"\ud83d\ude00\udbff\"}"])",
       "error:invalid args for command detect_platform: invalid unicode code point at line 2 column 12"},
      // A NUL, an accent and a surrogate pair written in the JSON text reach the command whole.
      {R"(["sync_modpack", "{\"p\": \"a\\u0000b é \ud83d\ude00\"}"])",
       "answer:{\"echo\":{\"p\":\"a\\u0000b é \U0001F600\"},\"onWorker\":true}"},
      {R"(["detect_platform", " {} \n"])", R"(answer:"linux")"},
  };
  const auto as_value = [](const std::string& text) {
    const auto value = json::parse(text);
    return value ? json::to_compact(*value) : text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string expected = json::to_compact(json::Value(json::Array{json::Value(c.expected), json::Value("answer:true")}));
    EXPECT_EQ(as_value(page.call(kPostRaw, c.call)), expected);
  }
  // Only the last case names the command exactly, with arguments that read.
  EXPECT_EQ(platform_runs.load(), 1);
}

// A refusal's text reaches the page as the message of the Error its call fails with, every
// character kept: from the permission check, from a command on the loop's thread and from a task.
TEST_F(PageBridgeTest, ARefusalReachesThePageWhole) {
  using namespace std::string_literals;
  table_.add("download_modpack", commands::Mode::async, {"request"},
             [](const std::string& request) -> std::expected<void, std::string> {
               return std::unexpected("refused: " + request);
             });
  TestWebView page(handler(), true);
  ASSERT_TRUE(page.load("orvex://localhost/"));

  struct Case {
    const char* call;  // [cmd, args] for the page's invoke, as JSON
    std::string message;
  };
  const Case cases[] = {
      {R"(["detect_platform\u0000x", {}])", "Command detect_platform\0x not allowed by ACL"s},
      {R"(["plugin:window|minimize", {"label": "ma\u0000in"}])",
       "plugin:window|minimize: window ma\0in is not the caller's"s},
      {R"(["download_modpack", {"request": "..\u0000/x \u0000\u0000 é \ud83d\ude00"}])",
       "refused: ..\0/x \0\0 é \U0001F600"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(page.call(kInvoke, c.call), json::to_compact(json::Value("error:" + c.message)));
  }
}

TEST_F(PageBridgeTest, EventsReachThePageUnchanged) {
  TestWebView page(handler(), true);
  ASSERT_TRUE(page.load("orvex://localhost/"));
  context_.platform->listeners = &page.bridge().listeners();
  ASSERT_EQ(page.call(R"(
      window.__got = [];
      window.addEventListener('orvex:native-event', (e) => window.__got.push(e.detail));
      return typeof (await window.__ORVEX_IPC__.invoke('plugin:event|listen', { event: 'download_progress' }));)"),
            R"("number")");

  const std::string file = "mods/</script><script>alert(1)</script>\"'\u2028\u2029\\.jar";
  json::Object payload;
  payload.emplace("file", file);
  payload.emplace("bytes", 42);
  // The commands send through the application's sink: an error until the window's bridge is there.
  auto target = std::make_shared<EventTarget>();
  const commands::EventSink sink = EventTarget::sink(target, "main");
  const auto before = sink("download_progress", json::Value(payload));
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), "window main has no page to send download_progress to");
  target->attach(page.bridge().weak_from_this());
  EXPECT_TRUE(sink("ignored_event", json::Value(json::Object{})));  // nobody listens: not sent
  std::thread([&] { EXPECT_TRUE(sink("download_progress", json::Value(payload))); }).join();

  std::string got;
  ASSERT_TRUE(testing::spin_until(
      [&] {
        got = page.call("return window.__got;");
        return got != "[]";
      },
      std::chrono::seconds(10)));
  json::Object expected_detail;
  expected_detail.emplace("event", "download_progress");
  expected_detail.emplace("payload", json::Value(payload));
  // Compared as JSON values: member order is the page's own.
  auto parsed = json::parse(got);
  ASSERT_TRUE(parsed) << got;
  EXPECT_EQ(json::to_compact(*parsed), "[" + json::to_compact(json::Value(std::move(expected_detail))) + "]");
  EXPECT_EQ(page.call("return window.__got[0].payload.file === JSON.parse(input);", json::to_compact(json::Value(file))),
            "true");
}

// Runs a nested loop until the page says it has made its second call. The page's messages and the
// answer to this question travel in order on one connection from the page, so once the answer is
// here the second call has reached the bridge, while the nested loop still runs.
void run_until_second_call_made(WebKitWebView* view) {
  struct Poll {
    WebKitWebView* view;
    GMainLoop* loop;
    bool asking = false;
    int ticks = 0;  // an upper bound only: a page that never says so fails the order, not the run
  } poll{view, g_main_loop_new(nullptr, FALSE)};
  const guint timer = g_timeout_add(10, [](gpointer data) -> gboolean {
    auto* p = static_cast<Poll*>(data);
    if (++p->ticks > 3000) g_main_loop_quit(p->loop);
    if (p->asking) return G_SOURCE_CONTINUE;
    p->asking = true;
    webkit_web_view_evaluate_javascript(
        p->view, "window.__secondCallMade === true", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Poll*>(data);
          p->asking = false;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value && jsc_value_to_boolean(value)) g_main_loop_quit(p->loop);
          if (value) g_object_unref(value);
        },
        p);
    return G_SOURCE_CONTINUE;
  }, &poll);
  g_main_loop_run(poll.loop);
  g_source_remove(timer);
  // An answer still on its way must not find `poll` gone.
  testing::spin_until([&] { return !poll.asking; }, std::chrono::seconds(30));
  g_main_loop_unref(poll.loop);
}

TEST_F(PageBridgeTest, CallsWaitWhileASynchronousCommandRunsANestedLoop) {
  // Like the folder chooser: a synchronous command that keeps a nested loop running for a while.
  std::vector<std::string> order;
  WebKitWebView* view = nullptr;
  table_.add("pick_directory", commands::Mode::sync, [&] {
    order.push_back("picker opened");
    run_until_second_call_made(view);
    order.push_back("picker closed");
    return "/chosen";
  });
  table_.add("detect_platform", commands::Mode::sync, [&] {
    order.push_back("second call");
    return "linux";
  });
  TestWebView page(handler(), true);
  view = page.view();
  ASSERT_TRUE(page.load("orvex://localhost/"));
  EXPECT_EQ(page.call(R"(
      const ipc = window.__ORVEX_IPC__;
      const first = ipc.invoke('pick_directory', {});
      const second = ipc.invoke('detect_platform', {});
      window.__secondCallMade = true;
      return [await first, await second];)"),
            R"(["/chosen","linux"])");
  EXPECT_EQ(order, (std::vector<std::string>{"picker opened", "picker closed", "second call"}));
}

TEST_F(PageBridgeTest, AForeignPageCannotInvokeAnything) {
  ForeignPage foreign;
  TestWebView page(handler(), /*navigation_rule=*/false);
  ASSERT_TRUE(page.load(foreign.url()));
  ASSERT_EQ(page.uri(), foreign.url());
  EXPECT_EQ(page.call("return typeof window.__ORVEX_IPC__;"), R"("undefined")");
  const std::string direct = page.call(
      "try { await window.webkit.messageHandlers.orvex.postMessage({ cmd: 'is_auth_gated_build', args: '{}' });"
      " return 'answered'; } catch (e) { return 'refused: ' + String(e && e.message || e); }");
  EXPECT_NE(direct.find("refused"), std::string::npos) << direct;
  EXPECT_EQ(calls_.load(), 0);
}

TEST_F(PageBridgeTest, WindowMainCannotLeaveThePage) {
  ForeignPage foreign;
  TestWebView page(handler(), /*navigation_rule=*/true);
  ASSERT_TRUE(page.load("orvex://localhost/"));
  test::LogCapture log;
  page.call("return window.open(JSON.parse(input)) === null;", json::to_compact(json::Value(foreign.url())));
  page.call("location.href = JSON.parse(input); return null;", json::to_compact(json::Value(foreign.url())));
  // The navigation is decided on this loop: wait for the refusal (or for the page to have left).
  EXPECT_TRUE(testing::spin_until(
      [&] { return log.contains("navigation away from the page refused") || page.uri() != "orvex://localhost/"; },
      std::chrono::seconds(30)));
  EXPECT_EQ(page.uri(), "orvex://localhost/");
  EXPECT_EQ(page.call("return typeof window.__ORVEX_IPC__.invoke;"), R"("function")");
}

}  // namespace
}  // namespace orvex::shell
