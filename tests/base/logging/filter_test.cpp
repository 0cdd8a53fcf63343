#include "base/logging/filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::log {
namespace {

struct FilterCase {
  std::string spec;
  Level level;
  std::string target;
  bool expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << "'" << c.spec << "' " << level_name(c.level) << " '" << c.target << "'";
}

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, DecidesLikeTheDirectivesSay) {
  const auto& c = GetParam();
  EXPECT_EQ(Filter::parse(c.spec).enabled(c.level, c.target), c.expected)
      << "spec '" << c.spec << "', level " << level_name(c.level) << ", target '" << c.target << "'";
}

constexpr auto kLib = "orvex_ulmar_launcher_lib";
constexpr auto kCommands = "orvex_ulmar_launcher_lib::commands";

INSTANTIATE_TEST_SUITE_P(
    Directives, FilterTable,
    ::testing::ValuesIn(std::vector<FilterCase>{
        // No variable or nothing usable: info and above everywhere.
        {"", Level::Info, kLib, true},
        {"", Level::Debug, kLib, false},
        {"", Level::Warn, "anything", true},
        {"   ", Level::Debug, kLib, false},
        {"a=loud,b=,=info,x[y]", Level::Info, kLib, true},
        {"a=loud,b=,=info,x[y]", Level::Debug, kLib, false},
        // A bare level, any case.
        {"debug", Level::Debug, "x", true},
        {"DeBuG", Level::Trace, "x", false},
        {"warn", Level::Info, kLib, false},
        {"off", Level::Error, kLib, false},
        {"TRACE", Level::Trace, kCommands, true},
        // A target covers itself and the targets below it, not the ones that only share a prefix.
        {"orvex_ulmar_launcher_lib=debug", Level::Debug, kLib, true},
        {"orvex_ulmar_launcher_lib=debug", Level::Debug, kCommands, true},
        {"orvex_ulmar_launcher_lib=debug", Level::Debug, "orvex_ulmar_launcher_lib::commands::sync", true},
        {"a::b=debug", Level::Debug, "a::bc", false},
        {"a::b=debug", Level::Debug, "a::b::c", true},
        {"a::b=debug", Level::Debug, "a", false},
        // Directives replace the default: what none covers is off.
        {"a=debug", Level::Error, "b", false},
        // A bare target lets every level through for it.
        {"a::b", Level::Trace, "a::b::c", true},
        {"a::b", Level::Error, "a::c", false},
        // The most specific directive decides, whatever the order.
        {"info,orvex_ulmar_launcher_lib::commands=trace", Level::Trace, kCommands, true},
        {"info,orvex_ulmar_launcher_lib::commands=trace", Level::Debug, kLib, false},
        {"orvex_ulmar_launcher_lib::commands=off,trace", Level::Error, kCommands, false},
        {"orvex_ulmar_launcher_lib::commands=off,trace", Level::Trace, kLib, true},
        {"a=trace,a::b=error", Level::Warn, "a::b::c", false},
        {"a=trace,a::b=error", Level::Warn, "a::bc", true},
        // For the same target the later directive wins.
        {"a=error,a=debug", Level::Debug, "a", true},
        // A bad directive is skipped, the others still apply.
        {"a=loud,b=debug", Level::Debug, "b", true},
        {"a=loud,b=debug", Level::Error, "a", false},
        // A bare word that is no level name is a target.
        {"loud", Level::Trace, "loud", true},
        {"loud", Level::Error, "quiet", false},
        {"a[span]=debug,b=info", Level::Debug, "a", false},
        {"a[span]=debug,b=info", Level::Info, "b", true},
        {" a = debug , b=warn ", Level::Debug, "a", true},
        {"a=debug,,", Level::Debug, "a", true},
    }));

}  // namespace
}  // namespace orvex::log
