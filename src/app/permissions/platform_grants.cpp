/*
 * Lists the platform commands open to window `main`, one constant array of short names per plugin,
 * and joins them in a single table. The permission check walks that table once, builds each full
 * name with platform_command_name and stores it in its set of grants. Adding a name to an array
 * that the table refers to is therefore all it takes to open a command, and removing it closes the
 * command again.
 */
#include "app/permissions/platform_grants.hpp"

#include <array>

namespace orvex::permissions {

namespace {

using namespace std::string_view_literals;

// The framework's core default set (app, event, image, menu, path, resources, tray, webview and
// window defaults), eight window operations beyond it, the URL opener's open and the store's
// default set. Kept whole even where the page uses a few: the grants are the contract.
constexpr std::array kAppGrants{"version"sv,           "name"sv,
                                "framework_version"sv, "identifier"sv,
                                "bundle_type"sv,       "register_listener"sv,
                                "remove_listener"sv,   "supports_multiple_windows"sv};
constexpr std::array kEventGrants{"listen"sv, "unlisten"sv, "emit"sv, "emit_to"sv};
constexpr std::array kImageGrants{"new"sv, "from_bytes"sv, "from_path"sv, "rgba"sv, "size"sv};
// Names are matched whole, never by prefix: `remove` does not cover `remove_at`, nor
// `set_as_app_menu` the `set_as_window_menu` entry, so each needs its own place in the list.
constexpr std::array kMenuGrants{"new"sv,
                                 "append"sv,
                                 "prepend"sv,
                                 "insert"sv,
                                 "remove"sv,
                                 "remove_at"sv,
                                 "items"sv,
                                 "get"sv,
                                 "popup"sv,
                                 "create_default"sv,
                                 "set_as_app_menu"sv,
                                 "set_as_window_menu"sv,
                                 "text"sv,
                                 "set_text"sv,
                                 "is_enabled"sv,
                                 "set_enabled"sv,
                                 "set_accelerator"sv,
                                 "set_as_windows_menu_for_nsapp"sv,
                                 "set_as_help_menu_for_nsapp"sv,
                                 "is_checked"sv,
                                 "set_checked"sv,
                                 "set_icon"sv};
constexpr std::array kPathGrants{"resolve_directory"sv, "resolve"sv, "normalize"sv, "join"sv,
                                 "dirname"sv,           "extname"sv, "basename"sv,  "is_absolute"sv};
// The sv suffix matters even for a single name: with a plain literal the array would hold
// character pointers and could not convert to the span of string views that PluginGrant expects.
constexpr std::array kResourcesGrants{"close"sv};
constexpr std::array kTrayGrants{"new"sv,
                                 "get_by_id"sv,
                                 "remove_by_id"sv,
                                 "set_icon"sv,
                                 "set_menu"sv,
                                 "set_tooltip"sv,
                                 "set_title"sv,
                                 "set_visible"sv,
                                 "set_temp_dir_path"sv,
                                 "set_icon_as_template"sv,
                                 "set_icon_with_as_template"sv,
                                 "set_show_menu_on_left_click"sv};
constexpr std::array kWebviewGrants{"get_all_webviews"sv, "webview_position"sv, "webview_size"sv,
                                    "internal_toggle_devtools"sv};
// Short names may recur between plugins, because the full name keeps them apart: `close` here
// grants `plugin:window|close`, while the entry under resources grants `plugin:resources|close`.
// Within this list `toggle_maximize` and `internal_toggle_maximize` are likewise two separate
// grants.
constexpr std::array kWindowGrants{
    // the default set
    "get_all_windows"sv, "scale_factor"sv, "inner_position"sv, "outer_position"sv, "inner_size"sv, "outer_size"sv,
    "is_fullscreen"sv, "is_minimized"sv, "is_maximized"sv, "is_focused"sv, "is_decorated"sv, "is_resizable"sv,
    "is_maximizable"sv, "is_minimizable"sv, "is_closable"sv, "is_visible"sv, "is_enabled"sv, "title"sv,
    "current_monitor"sv, "primary_monitor"sv, "monitor_from_point"sv, "available_monitors"sv, "cursor_position"sv,
    "theme"sv, "is_always_on_top"sv, "activity_name"sv, "scene_identifier"sv, "internal_toggle_maximize"sv,
    // added for the page's own title bar
    "close"sv, "hide"sv, "minimize"sv, "set_focus"sv, "show"sv, "start_dragging"sv, "toggle_maximize"sv,
    "unminimize"sv};
// Stays at this one entry: any further shell command added here would become callable from the
// page.
constexpr std::array kShellGrants{"open"sv};
constexpr std::array kStoreGrants{"load"sv,  "get_store"sv, "set"sv,    "get"sv,     "has"sv,    "delete"sv, "clear"sv,
                                  "reset"sv, "keys"sv,      "values"sv, "entries"sv, "length"sv, "reload"sv, "save"sv};

// Each row holds a span over one of the arrays above, not a copy, which works because those arrays
// have static storage. An array left out of this table grants nothing, however many names it
// lists.
constexpr std::array kPluginGrants{
    PluginGrant{"app", kAppGrants},       PluginGrant{"event", kEventGrants},
    PluginGrant{"image", kImageGrants},   PluginGrant{"menu", kMenuGrants},
    PluginGrant{"path", kPathGrants},     PluginGrant{"resources", kResourcesGrants},
    PluginGrant{"tray", kTrayGrants},     PluginGrant{"webview", kWebviewGrants},
    PluginGrant{"window", kWindowGrants}, PluginGrant{"shell", kShellGrants},
    PluginGrant{"store", kStoreGrants},
};

}  // namespace

// The order of the rows carries no meaning for the permission check, which collects the names in a
// set.
std::span<const PluginGrant> platform_grants() { return kPluginGrants; }

// ("store", "get") gives `plugin:store|get`. The parts are joined as they are, without checks or
// escaping, and the result must equal the name in the call byte for byte, so a change to the
// prefix or the separator would make every platform call fail the check.
std::string platform_command_name(std::string_view plugin, std::string_view command) {
  std::string name = "plugin:";
  name.append(plugin);
  name.push_back('|');
  name.append(command);
  return name;
}

}  // namespace orvex::permissions
