// A value built in place and never destroyed, for process-wide objects that threads may still use
// while static objects are torn down at exit (the pools, the logger, the page's stores).
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace orvex::runtime {

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    std::construct_at(reinterpret_cast<T*>(storage_), std::forward<Args>(args)...);
  }
  ~NoDestructor() = default;  // the value is left alive on purpose
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() { return get(); }
  T* operator->() { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace orvex::runtime
