// The tray icon's two handlers: its menu ("Afficher", "Quitter") and clicks on the icon itself.
#pragma once

#include <string_view>

#include "shell/setup/shell_app.hpp"
#include "shell/tray/tray.hpp"

namespace orvex::shell {

inline constexpr std::string_view kTrayIconId = "main-tray";
inline constexpr std::string_view kTrayTooltip = "Orvex Ulmar Launcher";
inline constexpr std::string_view kTrayShowId = "show";
inline constexpr std::string_view kTrayShowText = "Afficher";
inline constexpr std::string_view kTrayQuitId = "quit";
inline constexpr std::string_view kTrayQuitText = "Quitter";

// `show` brings window `main` to the front; `quit` clears the Discord activity, then asks for exit
// code 0; any other id does nothing.
void on_tray_menu_event(ShellApp& app, std::string_view menu_id);

// A released left click brings window `main` to the front; every other event is ignored.
void on_tray_icon_event(ShellApp& app, const TrayIconEvent& event);

}  // namespace orvex::shell
