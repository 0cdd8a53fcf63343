// A record that is read and never written. Its codec has no writer, so no JSON text — and no log
// line built from one — can carry its fields: a write of it, or of a record holding it, does not
// compile. For the records that hold secrets.
//
//   struct Credentials { ... };
//   ORVEX_RECORD(Credentials, "Credentials", ...)
//   template <> struct Codec<Credentials> : ReadOnlyCodec<Credentials> {};
#pragma once

#include <string>

#include "base/json/scanner.hpp"
#include "base/json/value.hpp"
#include "base/records/record_codec.hpp"

namespace orvex::records {

template <Record R>
struct ReadOnlyCodec {
  static bool read(json::Scanner& in, R& out) { return detail::read_record(in, out); }
  static bool read(const json::Value& v, R& out, std::string& error) { return detail::read_record(v, out, error); }
};

// A type that records::write and its callers accept.
template <class T>
concept Writable = requires(json::Writer& w, const T& v) { Codec<T>::write(w, v); };

}  // namespace orvex::records
