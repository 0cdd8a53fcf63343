// Makes window `main` visible even when the page never shows it.
#pragma once

#include <chrono>
#include <memory>

#include "shell/window/window_handle.hpp"

namespace orvex::shell {

inline constexpr std::chrono::milliseconds kShowFallbackDelay{4000};

// Body of the fallback thread: sleeps `delay`, then shows the window (no unminimize, no focus).
void show_main_window_fallback(std::shared_ptr<WindowHandle> window,
                               std::chrono::milliseconds delay = kShowFallbackDelay);

}  // namespace orvex::shell
