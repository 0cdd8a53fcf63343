// Records: the typed JSON values that cross the launcher's boundaries.
//
// A record is a plain struct declared once as its field table, in declaration order (the order it
// is written in and the order missing required fields are looked for):
//
//   struct ServerInfo {
//     std::string host;
//     std::uint16_t port = 0;
//     bool dynamic = false;
//     std::optional<std::string> motd;          // optional: absent or null is none
//     std::vector<std::string> tags;            // defaulted: absent is empty
//     bool pinned = true;
//   };
//   ORVEX_RECORD(ServerInfo, "ServerInfo",
//     field("host", &ServerInfo::host, required),
//     field("port", &ServerInfo::port, required),
//     field("dynamic", &ServerInfo::dynamic, required),
//     field("motd", &ServerInfo::motd, optional),        // written as null when none
//     field("tags", &ServerInfo::tags, defaulted),
//     field("pinned", &ServerInfo::pinned, defaulted_to(true)))
//
// Place ORVEX_RECORD right after the struct, in the same namespace. The key is exactly what the
// table says (camelCase, snake_case, a vendor's own key: no conversion). `optional_left_out`
// is an optional field whose key is not written at all when none.
//
// Field types: std::string, bool, std::uint16_t / std::uint32_t / std::uint64_t / std::int64_t
// (and the other integer widths), double, json::Value (any value, kept as is), another record,
// std::optional<T>, std::vector<T>, std::map<std::string, T>, and any type with a Codec of its own
// (see TextCodec in record_codec.hpp for a type held in a JSON string, such as a date-time).
//
// Reading and writing:
//   records::read_from_text<ServerInfo>(text)   -> std::expected<ServerInfo, std::string>
//       keys in written order, a record key twice is "duplicate field `{}`", unknown keys are
//       skipped (still checked to be well-formed), white space around the value only, and every
//       message ends with " at line {} column {}".
//   records::read_from_value<ServerInfo>(value) -> std::expected<ServerInfo, std::string>
//       the command-argument path: keys in ascending byte order, messages without position.
//   records::to_compact(rec), records::to_pretty(rec), records::write(writer, rec),
//   records::to_value(rec).
// A refused read yields no value at all. The same functions take plain field types too
// (read_from_value<std::string>(v) reads a text argument).
//
// Records deliberately have no operator<< or to_string: some hold secrets, and writing one out is
// always an explicit JSON write.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/json/parse.hpp"
#include "base/json/scanner.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/records/record_codec.hpp"
#include "base/records/record_table.hpp"

namespace orvex::records {

template <Readable T>
std::expected<T, std::string> read_from_text(std::string_view text) {
  json::Scanner in(text);
  T out{};
  if (!Codec<T>::read(in, out) || !in.finish()) return std::unexpected(in.error().to_string());
  return out;
}

template <Readable T>
std::expected<T, std::string> read_from_value(const json::Value& value) {
  T out{};
  std::string error;
  if (!Codec<T>::read(value, out, error)) return std::unexpected(std::move(error));
  return out;
}

template <Readable T>
void write(json::Writer& w, const T& v) {
  Codec<T>::write(w, v);
}

// Appends the compact form to `out`.
template <Readable T>
void append_compact(std::string& out, const T& v) {
  json::Writer w(out, json::Style::compact);
  Codec<T>::write(w, v);
}

template <Readable T>
std::string to_compact(const T& v) {
  std::string out;
  append_compact(out, v);
  return out;
}

template <Readable T>
std::string to_pretty(const T& v) {
  std::string out;
  json::Writer w(out, json::Style::pretty);
  Codec<T>::write(w, v);
  return out;
}

// The generic value of what to_compact writes (maps and objects then sorted by key).
template <Readable T>
json::Value to_value(const T& v) {
  // What the writer produces always reads back.
  return json::parse(to_compact(v)).value_or(json::Value());
}

}  // namespace orvex::records
