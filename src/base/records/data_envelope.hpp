// The launcher backend's answers carry their payload under "data": {"data": {...}}. One template
// for every such answer; what differs from one to another is declared with ORVEX_DATA_ENVELOPE: the
// type name of messages ("struct {Name}") and whether the answer must also say "success".
//
//   ORVEX_DATA_ENVELOPE(ServerUpdateResponse, ServerUpdate, "ServerUpdateResponse", none);
//
// No `data` (absent or null) is none; keys we do not hold are skipped, a repeated key is refused.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

#include "base/records/record_table.hpp"

namespace orvex::records {

// `required`: a "success" boolean must be there (its absence is "missing field `success`").
enum class SuccessKey { none, required };

template <class T>
struct EnvelopeTraits;  // name, success: declared by ORVEX_DATA_ENVELOPE

template <class T>
struct DataEnvelope {
  std::optional<T> data;
  bool success = false;  // read only from an envelope whose success key is required
};

template <class T>
const auto& orvex_record_table(std::type_identity<DataEnvelope<T>>) {
  using namespace declare;
  using E = DataEnvelope<T>;
  if constexpr (EnvelopeTraits<T>::success == SuccessKey::required) {
    static const auto table = make_table<E>(EnvelopeTraits<T>::name, field("success", &E::success, required),
                                            field("data", &E::data, optional));
    return table;
  } else {
    static const auto table = make_table<E>(EnvelopeTraits<T>::name, field("data", &E::data, optional));
    return table;
  }
}

}  // namespace orvex::records

// Declares `Alias` as the envelope of `Payload`, in namespace orvex::records, after the payload.
#define ORVEX_DATA_ENVELOPE(Alias, Payload, Name, Success)                               \
  template <>                                                                           \
  struct EnvelopeTraits<Payload> {                                                      \
    static constexpr std::string_view name = Name;                                      \
    static constexpr ::orvex::records::SuccessKey success = ::orvex::records::SuccessKey::Success; \
  };                                                                                    \
  using Alias = ::orvex::records::DataEnvelope<Payload>
