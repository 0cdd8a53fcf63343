// Owned GObject references and GLib handles: every reference the shell takes is released by a
// destructor, never by hand.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace orvex::shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object`.
template <class T>
GObjectPtr<T> gobject_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Owns a newly made widget or other initially-unowned object: sinks its floating reference.
template <class T>
GObjectPtr<T> gobject_ref_sink(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

// Any other handle with its own release function: `GHandle<GBytes, g_bytes_unref>`.
template <auto Release>
struct GRelease {
  template <class T>
  void operator()(T* handle) const {
    if (handle) Release(handle);
  }
};

template <class T, auto Release>
using GHandle = std::unique_ptr<T, GRelease<Release>>;

using GCharPtr = GHandle<gchar, g_free>;
using GErrorPtr = GHandle<GError, g_error_free>;
using GBytesPtr = GHandle<GBytes, g_bytes_unref>;
using GUriPtr = GHandle<GUri, g_uri_unref>;
using GMainLoopPtr = GHandle<GMainLoop, g_main_loop_unref>;

// A weak reference: does not keep `T` alive, and answers null once it is gone. Usable from any
// thread; pinned in place because GObject keeps its address.
template <class T>
class GObjectWeak {
 public:
  explicit GObjectWeak(T* object) { g_weak_ref_init(&ref_, object); }
  ~GObjectWeak() { g_weak_ref_clear(&ref_); }
  GObjectWeak(const GObjectWeak&) = delete;
  GObjectWeak& operator=(const GObjectWeak&) = delete;

  // A strong reference for as long as the caller needs it, or null.
  GObjectPtr<T> get() const { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  mutable GWeakRef ref_;
};

// A main-context source by its id, removed when this goes (a source that removes itself is not
// held here).
class GSourceId {
 public:
  GSourceId() = default;
  explicit GSourceId(guint id) : id_(id) {}
  GSourceId(GSourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GSourceId& operator=(GSourceId&& other) noexcept {
    std::swap(id_, other.id_);
    return *this;
  }
  ~GSourceId() {
    if (id_) g_source_remove(id_);
  }

 private:
  guint id_ = 0;
};

}  // namespace orvex::shell
