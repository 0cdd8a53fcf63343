// A constructor argument only `Owner` can make: the constructor stays public (std::make_unique and
// std::make_shared can call it) while only Owner's own factory can build one.
#pragma once

namespace orvex::runtime {

template <class Owner>
class PassKey {
  friend Owner;
  PassKey() = default;
};

}  // namespace orvex::runtime
