// Tables of record cases: texts read as a record, request arguments read as a record (each reduced
// to its error text, "" when it read, so that one table can hold readers of different records), and
// the written form of a record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"

namespace orvex::test {

// The `request` argument of a call to `command` read as T: the command's whole error text.
using RequestReader = std::function<std::string(std::string_view command, const json::Value& args)>;

template <class T>
RequestReader request_reader() {
  return [](std::string_view command, const json::Value& args) {
    auto read = records::read_arg<T>(command, records::kRequestArgKey, args);
    return read ? std::string() : read.error();
  };
}

// The compact form behind a mark: writers append, and what was there stays.
template <class T>
std::string appended_compact(const T& record) {
  std::string out = "<";
  records::append_compact(out, record);
  return out;
}

// A text read as one record: "" when it must read, else the message, position included.
struct ReadCase {
  const char* label;
  const char* text;
  const char* error;
};

template <class T>
void expect_read(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    auto read = records::read_from_text<T>(c.text);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.label;
  }
}

// A record's written text against the text the page expects.
struct WrittenCase {
  const char* label;
  std::string written;
  const char* expected;
};

inline void expect_written(const std::vector<WrittenCase>& cases) {
  for (const WrittenCase& c : cases) EXPECT_EQ(c.written, c.expected) << c.label;
}

}  // namespace orvex::test
