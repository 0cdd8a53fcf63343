// The launcher backend's answers carry their payload under "data": {"data": {...}}. One template
// for every such answer; what differs from one to another is named by its EnvelopeTraits: the type
// name of messages ("struct {name}") and whether the answer must also say "success".
//
//   template <> struct EnvelopeTraits<ServerUpdate> { static constexpr std::string_view name = "ServerUpdateResponse"; };
//   using ServerUpdateResponse = DataEnvelope<ServerUpdate>;
//
// No `data` (absent or null) is none; keys we do not hold are skipped, a repeated key is refused.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

#include "base/records/record_table.hpp"

namespace orvex::records {

template <class T>
struct EnvelopeTraits;  // name; optionally `static constexpr bool says_success = true`

template <class T>
struct DataEnvelope {
  std::optional<T> data;
  bool success = false;  // read (and required) only when the traits say so
};

template <class T>
constexpr bool envelope_says_success() {
  if constexpr (requires { EnvelopeTraits<T>::says_success; }) {
    return EnvelopeTraits<T>::says_success;
  } else {
    return false;
  }
}

template <class T>
const auto& orvex_record_table(std::type_identity<DataEnvelope<T>>) {
  using namespace declare;
  using E = DataEnvelope<T>;
  if constexpr (envelope_says_success<T>()) {
    static const auto table = make_table<E>(EnvelopeTraits<T>::name, field("success", &E::success, required),
                                            field("data", &E::data, optional));
    return table;
  } else {
    static const auto table = make_table<E>(EnvelopeTraits<T>::name, field("data", &E::data, optional));
    return table;
  }
}

}  // namespace orvex::records
