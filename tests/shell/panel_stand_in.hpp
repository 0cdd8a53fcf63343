// The desktop panel's side of a launcher's tray icon, on the session's private bus: it owns the
// notification-area watcher name, receives the launcher's item, reads the menu the item exports and
// clicks its entries the way a panel does.
#pragma once

#include <fmt/format.h>
#include <gio/gio.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop_session.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace orvex::shell::testing {

inline constexpr int kCallTimeoutMs = 10'000;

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

// Where a registered item lives on the bus.
struct TrayItem {
  std::string bus_name;
  std::string path;
};

inline constexpr const char* kWatcherXml = R"(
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
inline std::string strip_mnemonics(std::string_view label) {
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
inline std::expected<VariantPtr, std::string> call(GDBusConnection* connection, const TrayItem& target,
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
inline std::expected<TrayItem, std::string> item_menu(GDBusConnection* connection, const TrayItem& item) {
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
inline std::expected<std::vector<MenuEntry>, std::string> menu_entries(GDBusConnection* connection, const TrayItem& menu) {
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

inline std::vector<std::string> labels_of(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> labels;
  for (const auto& e : entries) labels.push_back(e.label);
  return labels;
}

// The panel of one session: the watcher, the launcher's item and the entries of its menu.
class Panel {
 public:
  explicit Panel(const std::string& bus_address) : watcher_(bus_address) {}

  const std::string& failure() const { return watcher_.failure(); }

  // Waits until `launcher` has registered its item and its menu has its entries; answers what went
  // wrong, or "".
  std::string wait_for_menu(Child& launcher) {
    using namespace std::chrono_literals;
    if (!wait_until([&] { return watcher_.first_item().has_value() || !launcher.running(); }, 120s,
                    [&] { watcher_.pump(); }))
      return "the tray item never registered";
    if (!launcher.running()) return fmt::format("launcher ended with {}", launcher.exit_code().value_or(-1));
    auto menu_path = item_menu(watcher_.connection(), *watcher_.first_item());
    if (!menu_path) return menu_path.error();
    menu_ = *menu_path;
    // The menu is filled in by the launcher's loop; a panel would wait for its layout too.
    std::expected<std::vector<MenuEntry>, std::string> read = std::unexpected("not read");
    wait_until(
        [&] {
          read = menu_entries(watcher_.connection(), menu_);
          return read && read->size() >= 2;
        },
        10s, [&] { watcher_.pump(); });
    if (!read) return read.error();
    entries_ = *read;
    return "";
  }

  const std::vector<MenuEntry>& entries() const { return entries_; }

  // A click on an entry, as a panel sends it. "Quitter" may end the launcher before its answer to
  // the click leaves (`may_end`): the bus then reports NoReply, and the exit code tells the outcome.
  std::expected<void, std::string> click(std::string_view label, bool may_end = false) {
    std::optional<int> id;
    for (const auto& e : entries_)
      if (e.label == label) id = e.id;
    if (!id) return std::unexpected(fmt::format("no entry {}", label));
    auto reply = call(watcher_.connection(), menu_, "com.canonical.dbusmenu", "Event",
                      g_variant_new("(isvu)", *id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (!reply && !(may_end && reply.error().find("org.freedesktop.DBus.Error.NoReply") != std::string::npos))
      return std::unexpected(reply.error());
    return {};
  }

 private:
  WatcherStandIn watcher_;
  TrayItem menu_;
  std::vector<MenuEntry> entries_;
};

}  // namespace orvex::shell::testing
