// Resize handles of an undecorated window: which border a pointer position grabs.
#pragma once

#include <optional>

namespace orvex::shell {

enum class ResizeEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

// Width of the grab band inside each border, and how far a corner reaches along its two borders.
inline constexpr int kResizeBorder = 5;
inline constexpr int kResizeCorner = 16;

// The edge under (x, y) in a width x height window, or nothing in the inner area.
std::optional<ResizeEdge> resize_edge_at(double x, double y, int width, int height, int border = kResizeBorder,
                                         int corner = kResizeCorner);

}  // namespace orvex::shell
