// C++ data handed to a C API that keeps a `gpointer` and frees it through a notify: GLib sources,
// signal handlers, byte buffers, URI-scheme handlers. Every such place reads the same:
//
//   CallbackData<Target> data(Target{...});
//   g_signal_connect_data(obj, "activate", G_CALLBACK(on_activate), data.release(),
//                         CallbackData<Target>::destroy_closure, GConnectFlags(0));
//   ...
//   void on_activate(GtkMenuItem*, gpointer data) { CallbackData<Target>::of(data).run(); }
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace orvex::shell {

template <class T>
class CallbackData {
 public:
  explicit CallbackData(T value) : value_(std::make_unique<T>(std::move(value))) {}

  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }

  // From here on the C side owns the data and calls one of the notifies below exactly once.
  // Read what you need through -> before this, not in the same argument list.
  gpointer release() { return value_.release(); }

  static void destroy(gpointer data) { std::unique_ptr<T> drop(static_cast<T*>(data)); }
  static void destroy_closure(gpointer data, GClosure*) { destroy(data); }

  // The data as a callback receives it back.
  static T& of(gpointer data) { return *static_cast<T*>(data); }

 private:
  std::unique_ptr<T> value_;
};

// Connects `handler` to `signal` of `instance` with `data` as its user data, freed with the
// handler.
template <class T>
gulong signal_connect_owned(gpointer instance, const char* signal, GCallback handler, T data,
                            GConnectFlags flags = GConnectFlags(0)) {
  CallbackData<T> owned(std::move(data));
  return g_signal_connect_data(instance, signal, handler, owned.release(), CallbackData<T>::destroy_closure, flags);
}

}  // namespace orvex::shell
