// The real launcher's tray icon on a private session bus. The test stands in for the desktop panel:
// it owns the notification-area watcher name, receives the launcher's item, reads the menu the item
// exports and clicks its entries the way a panel does.
#include <fmt/format.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <expected>
#include <memory>

#include "shell/desktop_session.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "support/temp_dir.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::Display;
using testing::Env;
using testing::launcher_binary;
using testing::WindowProbe;
using testing::wait_until;

constexpr int kCallTimeoutMs = 10'000;

struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A message bus of our own on a Unix socket, with no service activation: nothing but the launcher
// and this test ever joins it.
class PrivateBus {
 public:
  explicit PrivateBus(const fs::path& dir) {
    const fs::path socket = dir / "bus";
    const fs::path config = dir / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << socket.string()
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    const fs::path output = dir / "bus-output.txt";
    daemon_ = Child({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"},
                    {{"PATH", "/usr/local/bin:/usr/bin:/bin"}}, output);
    // The address is printed once the bus listens.
    if (wait_until([&] { return read_text(output).find("unix:") != std::string::npos || !daemon_.running(); }, 20s) &&
        daemon_.running())
      address_ = "unix:path=" + socket.string();
    else
      failure_ = read_text(output);
  }

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

 private:
  Child daemon_;
  std::string address_;
  std::string failure_;
};

// Where a registered item lives on the bus.
struct TrayItem {
  std::string bus_name;
  std::string path;
};

constexpr const char* kWatcherXml = R"(
<node>
  <interface name='org.kde.StatusNotifierWatcher'>
    <method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>
    <method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>
    <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
    <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
    <property name='ProtocolVersion' type='i' access='read'/>
    <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>
    <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>
    <signal name='StatusNotifierHostRegistered'/>
  </interface>
</node>)";

// The panel's side: a connection to the private bus owning org.kde.StatusNotifierWatcher, whose
// calls are served on a main context of its own, turned by `pump` on the test's thread.
class WatcherStandIn {
 public:
  explicit WatcherStandIn(const std::string& address) : context_(g_main_context_new()) {
    // The connection and the object take the thread-default context at their creation.
    g_main_context_push_thread_default(context_);
    start(address);
    g_main_context_pop_thread_default(context_);
  }
  ~WatcherStandIn() {
    if (connection_) {
      if (object_id_) g_dbus_connection_unregister_object(connection_.get(), object_id_);
      g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
      connection_.reset();
    }
    pump();
    if (node_) g_dbus_node_info_unref(node_);
    g_main_context_unref(context_);
  }
  WatcherStandIn(const WatcherStandIn&) = delete;
  WatcherStandIn& operator=(const WatcherStandIn&) = delete;

  const std::string& failure() const { return failure_; }
  GDBusConnection* connection() const { return connection_.get(); }

  void pump() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  std::optional<TrayItem> first_item() const {
    if (items_.empty()) return std::nullopt;
    return items_.front();
  }

 private:
  void start(const std::string& address) {
    GError* raw = nullptr;
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    ErrorPtr error(raw);
    if (!connection_) return fail("connect", error.get());

    node_ = g_dbus_node_info_new_for_xml(kWatcherXml, &raw);
    error.reset(raw);
    if (!node_) return fail("introspection", error.get());
    static const GDBusInterfaceVTable vtable{&WatcherStandIn::on_call, &WatcherStandIn::on_get_property, nullptr, {}};
    // Served before the name is taken, so that whoever sees the name finds the object.
    object_id_ = g_dbus_connection_register_object(connection_.get(), "/StatusNotifierWatcher", node_->interfaces[0],
                                                   &vtable, this, nullptr, &raw);
    error.reset(raw);
    if (!object_id_) return fail("register object", error.get());

    VariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
    error.reset(raw);
    if (!reply) return fail("RequestName", error.get());
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    if (answer != 1 /* PRIMARY_OWNER */) failure_ = fmt::format("RequestName answered {}", answer);
  }

  void fail(std::string_view step, const GError* error) {
    failure_ = fmt::format("{}: {}", step, error ? error->message : "no error text");
  }

  static void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<WatcherStandIn*>(data);
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      // The argument is the item's object path on the caller's connection, or a bus name whose
      // item sits at the usual path.
      TrayItem item = service[0] == '/' ? TrayItem{sender, service} : TrayItem{service, "/StatusNotifierItem"};
      self->items_.push_back(item);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      const std::string id = item.bus_name + item.path;
      g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                    "StatusNotifierItemRegistered", g_variant_new("(s)", id.c_str()), nullptr);
    } else {
      // RegisterStatusNotifierHost: this stand-in is the only host.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError** error, gpointer data) {
    auto* self = static_cast<WatcherStandIn*>(data);
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    if (g_strcmp0(name, "RegisteredStatusNotifierItems") == 0) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& item : self->items_) g_variant_builder_add(&list, "s", (item.bus_name + item.path).c_str());
      return g_variant_builder_end(&list);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
  }

  GMainContext* context_;
  GObjectPtr<GDBusConnection> connection_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_id_ = 0;
  std::string failure_;
  std::vector<TrayItem> items_;
};

// Menu labels may carry GTK mnemonics: "_" marks the key, "__" is a literal underscore.
std::string strip_mnemonics(std::string_view label) {
  std::string plain;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      plain += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      plain += '_';
      ++i;
    }
  }
  return plain;
}

struct MenuEntry {
  int id = 0;
  std::string label;
};

// A call answered with `reply_type`, or the bus's error text.
std::expected<VariantPtr, std::string> call(GDBusConnection* connection, const TrayItem& target,
                                            const char* interface, const char* method, GVariant* parameters,
                                            const GVariantType* reply_type) {
  GError* raw = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(connection, target.bus_name.c_str(), target.path.c_str(), interface,
                                               method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE,
                                               kCallTimeoutMs, nullptr, &raw));
  ErrorPtr error(raw);
  if (!reply) return std::unexpected(fmt::format("{}: {}", method, error ? error->message : "no reply"));
  return reply;
}

// The object path of the menu the item exports.
std::expected<TrayItem, std::string> item_menu(GDBusConnection* connection, const TrayItem& item) {
  auto reply = call(connection, item, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"));
  if (!reply) return std::unexpected(reply.error());
  GVariant* raw = nullptr;
  g_variant_get(reply->get(), "(v)", &raw);
  VariantPtr value(raw);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH))
    return std::unexpected(fmt::format("Menu is of type {}", g_variant_get_type_string(value.get())));
  return TrayItem{item.bus_name, g_variant_get_string(value.get(), nullptr)};
}

// The top-level entries of the menu, as a panel lays them out.
std::expected<std::vector<MenuEntry>, std::string> menu_entries(GDBusConnection* connection, const TrayItem& menu) {
  // From the root, every depth, every property.
  auto reply = call(connection, menu, "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"));
  if (!reply) return std::unexpected(reply.error());
  VariantPtr layout(g_variant_get_child_value(reply->get(), 1));
  VariantPtr children(g_variant_get_child_value(layout.get(), 2));
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    VariantPtr boxed(g_variant_get_child_value(children.get(), i));
    VariantPtr child(g_variant_get_variant(boxed.get()));
    VariantPtr id(g_variant_get_child_value(child.get(), 0));
    VariantPtr properties(g_variant_get_child_value(child.get(), 1));
    MenuEntry entry{g_variant_get_int32(id.get()), {}};
    const gchar* label = nullptr;
    if (g_variant_lookup(properties.get(), "label", "&s", &label)) entry.label = strip_mnemonics(label);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> labels_of(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> labels;
  for (const auto& e : entries) labels.push_back(e.label);
  return labels;
}

// The launcher's user session, as in the window tests, plus the private bus and the panel's watcher.
class TrayQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(launcher_binary())) << launcher_binary();
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start: " << bus.failure();
    watcher.emplace(bus.address());
    ASSERT_EQ(watcher->failure(), "");

    fs::create_directories(tmp / "data");
    fs::create_directories(tmp / "home");
    fs::create_directory(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    Env env = display.base_env();
    env["XDG_DATA_HOME"] = (tmp / "data").string();
    env["XDG_RUNTIME_DIR"] = (tmp / "run").string();
    env["HOME"] = (tmp / "home").string();
    env["NO_COLOR"] = "1";
    env["ORVEX_LOG"] = "debug";
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    // The private bus has no accessibility service to offer.
    env["NO_AT_BRIDGE"] = "1";
    launcher = Child({launcher_binary().string()}, env, tmp / "launcher-output.txt");

    ASSERT_TRUE(wait_until([&] { return watcher->first_item().has_value() || !launcher.running(); }, 60s,
                           [&] { watcher->pump(); }))
        << "the tray item never registered";
    registered_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(launcher.running()) << "launcher ended with " << launcher.exit_code().value_or(-1) << "\n" << output();
    auto menu_path = item_menu(watcher->connection(), *watcher->first_item());
    ASSERT_TRUE(menu_path) << menu_path.error();
    menu = *menu_path;
    // The menu is filled in by the launcher's loop; a panel would wait for its layout too.
    std::expected<std::vector<MenuEntry>, std::string> read = std::unexpected("not read");
    wait_until(
        [&] {
          read = menu_entries(watcher->connection(), menu);
          return read && read->size() >= 2;
        },
        10s, [&] { watcher->pump(); });
    ASSERT_TRUE(read) << read.error();
    entries = *read;
  }

  void TearDown() override {
    launcher.signal(SIGTERM);
    launcher.wait_exit(20s);
  }

  std::optional<int> entry_id(std::string_view label) const {
    for (const auto& e : entries)
      if (e.label == label) return e.id;
    return std::nullopt;
  }

  // A click on an entry, as a panel sends it. "Quitter" may end the launcher before its answer to
  // the click leaves (`may_end`): the bus then reports NoReply, and the exit code tells the outcome.
  std::expected<void, std::string> click(std::string_view label, bool may_end = false) {
    auto id = entry_id(label);
    if (!id) return std::unexpected(fmt::format("no entry {}", label));
    auto reply = call(watcher->connection(), menu, "com.canonical.dbusmenu", "Event",
                      g_variant_new("(isvu)", *id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (!reply && !(may_end && reply.error().find("org.freedesktop.DBus.Error.NoReply") != std::string::npos))
      return std::unexpected(reply.error());
    return {};
  }

  std::string log() const { return read_text(tmp / "data" / "fr.vesk-lorn.orvex-ulmar" / "logs" / "launcher.log"); }
  std::string output() const { return read_text(tmp / "launcher-output.txt"); }

  std::vector<std::string> error_lines() const {
    std::vector<std::string> found;
    std::istringstream lines(log());
    std::string line, time, level;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      if (words >> time >> level && level == "ERROR") found.push_back(line);
    }
    return found;
  }

  // Members go in reverse: the launcher first, then the watcher, the bus, the display, the folder.
  test::TempDir tmp;
  Display display{true};
  PrivateBus bus{tmp.path()};
  std::optional<WatcherStandIn> watcher;
  Child launcher;
  TrayItem menu;
  std::vector<MenuEntry> entries;
  std::chrono::steady_clock::time_point registered_at;
};

TEST_F(TrayQuit, QuitterEndsTheLauncherWithZero) {
  EXPECT_EQ(labels_of(entries), (std::vector<std::string>{"Afficher", "Quitter"}));

  auto clicked = click("Quitter", true);
  ASSERT_TRUE(clicked) << clicked.error();
  const auto code = launcher.wait_exit(20s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end after \"Quitter\"";
  EXPECT_EQ(*code, 0) << output();
  EXPECT_NE(log().find("exiting with code 0"), std::string::npos) << log();
  EXPECT_EQ(error_lines(), std::vector<std::string>{}) << log();
}

TEST_F(TrayQuit, AfficherBringsBackTheWindowHiddenToTheTray) {
  WindowProbe probe(display.base_env());
  std::optional<std::string> window;
  ASSERT_TRUE(wait_until([&] { return (window = probe.find(launcher.pid())).has_value(); }, 30s))
      << "window main never appeared";
  auto viewable = [&] { return probe.geometry(*window).viewable; };
  // Shown by the page or the start-up fallback, then closed to the tray. The fallback shows the
  // window once, 4 s after the setup step (which precedes the item's registration): closing only
  // after it keeps it from standing in for "Afficher".
  ASSERT_TRUE(wait_until(viewable, 30s));
  wait_until([&] { return std::chrono::steady_clock::now() > registered_at + 5s; }, 10s);
  ASSERT_EQ(probe.wmctrl({"-i", "-c", *window}), 0);
  ASSERT_TRUE(wait_until([&] { return !viewable(); }, 30s)) << "a close request must hide the window";

  auto clicked = click("Afficher");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(wait_until(viewable, 30s)) << "\"Afficher\" must show the window again";
  EXPECT_TRUE(launcher.running());

  // And the way out is still "Quitter".
  clicked = click("Quitter", true);
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  EXPECT_EQ(error_lines(), std::vector<std::string>{}) << log();
}

}  // namespace
}  // namespace orvex::shell
