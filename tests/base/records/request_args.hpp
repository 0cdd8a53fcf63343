// Argument objects of host commands for the request records' tests, and the table of refusals they
// share: each refusal is the command's whole error text around the reader's message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/records/record_cases.hpp"

namespace orvex::test {

// A modpack manifest that reads, as the page sends it.
inline const std::string manifest_json =
    R"({"id":"ulmar-main","slug":"ulmar","name":"Ulmar","version":"1.0.0","channel":"stable",)"
    R"("baseUrl":"https://cdn.example.test/p/","minecraft":{"version":"1.20.1","versionId":"1.20.1"},)"
    R"("modLoader":{"type":"forge","version":"47.2.0","versionId":"1.20.1-forge-47.2.0"},"java":{"major":21},)"
    R"("server":{"host":"play.example.test","port":25565,"dynamic":false},)"
    R"("launch":{"minMemoryMb":2048,"maxMemoryMb":4096,"versionId":"1.20.1-forge-47.2.0"},)"
    R"("pack":{"label":"Ulmar","expectedModsCount":1,"sourceAvailable":true},)"
    R"("generatedAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-02T10:00:00Z"})";

// Marks in an argument text and the JSON text each stands for.
using Marks = std::vector<std::pair<std::string_view, std::string_view>>;

// The argument object of a JSON text where $M stands for manifest_json, and each of `marks` for its
// text.
inline json::Value args_of(std::string text, const Marks& marks = {}) {
  Marks all = marks;
  all.emplace_back("$M", manifest_json);
  for (const auto& [mark, value] : all) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  }
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(json::Value());
}

struct RequestRefusal {
  const char* label;
  RequestReader read;
  const char* command;
  std::string args;
  std::string inner;  // the message behind "invalid args `request` for command `{command}`: "
};

inline void expect_refused(const std::vector<RequestRefusal>& cases, const Marks& marks = {}) {
  for (const RequestRefusal& c : cases) {
    const std::string expected = std::string("invalid args `request` for command `") + c.command + "`: " + c.inner;
    EXPECT_EQ(c.read(c.command, args_of(c.args, marks)), expected) << c.label;
  }
}

}  // namespace orvex::test
