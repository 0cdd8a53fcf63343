// The look of the page's tooltips (the text of a hovered element's title, which the web view shows
// in a GTK tooltip window) on desktops without a compositing manager.
//
// GTK's default theme draws a tooltip as a translucent, rounded bubble that the compositor blends
// over what lies beneath. Without one nothing is blended: the bubble comes out as an opaque black
// box whose corners, outside its rounded border, stay black. There the launcher draws its tooltips
// solid and square, in the page's colours; a compositor that starts or stops later switches the
// style back or on again.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace orvex::shell {

// The style used while `screen` has no compositor.
extern const std::string_view kSolidTooltipCss;

// Applies the style to `screen` now if it has no compositor, and follows its changes. Once per
// screen; later calls do nothing.
void follow_compositing_for_tooltips(GdkScreen* screen);

}  // namespace orvex::shell
