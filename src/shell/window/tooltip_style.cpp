#include "shell/window/tooltip_style.hpp"

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "shell/gtk/main_loop.hpp"

namespace orvex::shell {

// The page's stone ground, a deep-gold line and parchment text (web/src/styles/tokens.css). No
// colour has an alpha and no corner is rounded: nothing here needs a compositor to look right.
const std::string_view kSolidTooltipCss =
    "tooltip, tooltip.background, tooltip decoration { border-radius: 0; box-shadow: none; }\n"
    "tooltip.background { background-color: #1c1812; border: 1px solid #8a6810; }\n"
    "tooltip label { color: #f5e8c7; text-shadow: none; }\n";

namespace {

constexpr const char* kProviderKey = "orvex-solid-tooltips";

void apply(GdkScreen* screen) {
  auto* provider = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(screen), kProviderKey));
  if (!provider) return;
  // Removing a provider the screen does not have, or adding one twice, is harmless in GTK; the
  // state is set from the screen as it is now, whichever change came last.
  gtk_style_context_remove_provider_for_screen(screen, provider);
  const bool composited = gdk_screen_is_composited(screen);
  if (!composited) gtk_style_context_add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  log::debug(log::kShellTarget, "tooltips drawn {}", composited ? "by the theme" : "solid (no compositor)");
}

}  // namespace

void follow_compositing_for_tooltips(GdkScreen* screen) {
  assert_on_main_loop();
  if (!screen || g_object_get_data(G_OBJECT(screen), kProviderKey)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kSolidTooltipCss.data(), gssize(kSolidTooltipCss.size()), nullptr);
  // The screen keeps the provider for as long as it lives.
  g_object_set_data_full(G_OBJECT(screen), kProviderKey, provider, g_object_unref);
  g_signal_connect(screen, "composited-changed", G_CALLBACK(+[](GdkScreen* changed, gpointer) { apply(changed); }),
                   nullptr);
  apply(screen);
}

}  // namespace orvex::shell
