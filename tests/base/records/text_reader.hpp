// Any record's text reader, reduced to its error ("" when the record read), so that one table of
// cases can hold readers of different records.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvex::test {

using Reader = std::function<std::string(std::string_view)>;

template <class F>
Reader reader(F read) {
  return [read](std::string_view text) {
    auto r = read(text);
    return r ? std::string() : r.error();
  };
}

}  // namespace orvex::test
