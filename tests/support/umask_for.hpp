// Sets the process umask for one scope and puts the old one back: the files the launcher writes
// carry their exact modes whatever the umask, which a test shows under the loosest one.
#pragma once

#include <sys/stat.h>

namespace orvex::test {

class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskFor() { ::umask(previous_); }
  UmaskFor(const UmaskFor&) = delete;
  UmaskFor& operator=(const UmaskFor&) = delete;

 private:
  mode_t previous_;
};

}  // namespace orvex::test
