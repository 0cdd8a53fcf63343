// A window of the application as the handlers see it: the framework's window operations.
//
// Every operation may be called from any thread; it is carried out by the event loop and its
// result is not reported (the handlers ignore it anyway).
#pragma once

#include <string>

namespace orvex::shell {

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  // The page's own title bar.
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  // Starts moving the window with the pointer, as a press on a title bar does.
  virtual void start_dragging() = 0;
};

// What happens to a window, as far as the window-event handler cares.
enum class WindowEvent { CloseRequested, Focused, Moved, Resized, Destroyed };

}  // namespace orvex::shell
