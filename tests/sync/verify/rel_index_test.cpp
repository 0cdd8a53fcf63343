// The index of texts read as rels: which position holds a rel, whether it was built on one thread
// or on several, and however the texts spell their separators.
#include "sync/verify/rel_index.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

namespace orvex::verify {
namespace {

TEST(RelIndex, ALaterTextOfTheSameRelReplacesAnEarlierOne) {
  for (const std::size_t count : {std::size_t{6}, std::size_t{20000}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
      // Every rel three times, once with a backslash; one position in four left out.
      const std::size_t n = i / 3;
      texts.push_back(i % 3 == 1 ? fmt::format("mods\\f{}.jar", n) : fmt::format("mods/f{}.jar", n));
    }
    const auto keep = [](std::size_t i) { return i % 4 != 3; };
    std::map<std::string, std::uint32_t> expected;  // the plain serial rule
    for (std::size_t i = 0; i < count; ++i) {
      std::string rel = texts[i];
      std::replace(rel.begin(), rel.end(), '\\', '/');
      if (keep(i)) expected[rel] = static_cast<std::uint32_t>(i);
    }
    for (const std::size_t threads : {1, 8}) {
      SCOPED_TRACE(threads);
      const RelIndex index = RelIndex::build(std::vector<std::string_view>(texts.begin(), texts.end()), keep, threads);
      EXPECT_EQ(index.size(), expected.size());
      for (const auto& [rel, position] : expected) ASSERT_EQ(index.find(rel), position) << rel;
      EXPECT_EQ(index.find("mods\\f0.jar"), RelIndex::none);  // no rel holds a backslash
      EXPECT_EQ(index.find("mods/f0.jar/"), RelIndex::none);
      EXPECT_EQ(index.find(""), RelIndex::none);
    }
  }
}

TEST(RelIndex, AddingKeepsTheFirstPositionOfARel) {
  RelIndex index;
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.add("a\\b"), 0u);
  EXPECT_EQ(index.add("c"), 1u);
  EXPECT_EQ(index.add("a/b"), 0u);
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back(fmt::format("x/{}", i));
  for (const std::string& text : many) index.add(text);
  EXPECT_EQ(index.size(), 1002u);
  EXPECT_EQ(index.find("a/b"), 0u);
  EXPECT_EQ(index.find("x/999"), 1001u);
  EXPECT_TRUE(same_rel("a\\b", "a/b"));
  EXPECT_FALSE(same_rel("a/b", "a\\b"));
}

}  // namespace
}  // namespace orvex::verify
