#include "base/error/try.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error/context_error.hpp"

namespace orvex::error {
namespace {

// Each source counts its calls: the macros must evaluate their expression once.
int calls = 0;

std::expected<int, std::string> number(bool ok) {
  ++calls;
  if (ok) return 7;
  return std::unexpected(std::string("bad number"));
}

std::expected<void, std::string> check(bool ok) {
  ++calls;
  if (ok) return {};
  return std::unexpected(std::string("check refused"));
}

// A move-only value, and an error the caller's std::string is made from.
std::expected<std::unique_ptr<int>, const char*> boxed(bool ok) {
  ++calls;
  if (ok) return std::make_unique<int>(5);
  return std::unexpected("no box");
}

std::expected<int, ContextError> step(bool ok) {
  ++calls;
  if (ok) return 3;
  return std::unexpected(ContextError("inner step", "root cause"));
}

TEST(OrvexTry, ValueOrTheErrorReturned) {
  struct Case {
    const char* name;
    std::function<std::expected<int, std::string>(bool)> run;
    int value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"value", [](bool ok) -> std::expected<int, std::string> { return ORVEX_TRY(number(ok)) * 2; }, 14, "bad number"},
      {"void", [](bool ok) -> std::expected<int, std::string> {
         ORVEX_TRY(check(ok));
         return 1;
       },
       1, "check refused"},
      {"error converted", [](bool ok) -> std::expected<int, std::string> { return *ORVEX_TRY(boxed(ok)); }, 5,
       "no box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    const auto passed = c.run(true);
    ASSERT_TRUE(passed.has_value()) << passed.error();
    EXPECT_EQ(*passed, c.value);
    const auto failed = c.run(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.error);
    EXPECT_EQ(calls, 2);
  }
}

TEST(OrvexTry, ContextPutOverTheError) {
  struct Case {
    const char* name;
    std::function<std::expected<int, ContextError>(bool)> run;
    int value;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"text cause", [](bool ok) -> std::expected<int, ContextError> { return ORVEX_TRY_CONTEXT("read x", number(ok)); },
       7, {"read x", "bad number"}},
      {"void", [](bool ok) -> std::expected<int, ContextError> {
         ORVEX_TRY_CONTEXT(std::string("checking"), check(ok));
         return 1;
       },
       1, {"checking", "check refused"}},
      {"context error wrapped",
       [](bool ok) -> std::expected<int, ContextError> { return ORVEX_TRY_CONTEXT("outer step", step(ok)); }, 3,
       {"outer step", "inner step", "root cause"}},
      {"passed through unchanged", [](bool ok) -> std::expected<int, ContextError> { return ORVEX_TRY(step(ok)); }, 3,
       {"inner step", "root cause"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    const auto passed = c.run(true);
    ASSERT_TRUE(passed.has_value()) << passed.error().full_text();
    EXPECT_EQ(*passed, c.value);
    const auto failed = c.run(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().messages(), c.messages);
    EXPECT_EQ(calls, 2);
  }
}

TEST(OrvexTry, ContextMadeOnlyOnFailure) {
  int made = 0;
  const auto context = [&made] {
    ++made;
    return std::string("context");
  };
  const auto run = [&context](bool ok) -> std::expected<int, ContextError> {
    return ORVEX_TRY_CONTEXT(context(), number(ok));
  };
  ASSERT_TRUE(run(true).has_value());
  EXPECT_EQ(made, 0);
  ASSERT_FALSE(run(false).has_value());
  EXPECT_EQ(made, 1);
}

TEST(ContextError, ShownTextAndCauses) {
  struct Case {
    const char* name;
    ContextError error;
    std::string outermost;
    std::optional<std::string> cause;
    std::string full_text;
  };
  const std::vector<Case> cases = {
      {"one text", ContextError("Manifest JSON invalide"), "Manifest JSON invalide", std::nullopt,
       "Manifest JSON invalide"},
      {"context and cause", ContextError("read /x", "No such file"), "read /x", "No such file", "read /x: No such file"},
      {"wrapped", ContextError("read /x", "No such file").wrapped("Lancement"), "Lancement", "read /x: No such file",
       "Lancement: read /x: No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.outermost(), c.outermost);
    EXPECT_EQ(c.error.cause(), c.cause);
    EXPECT_EQ(c.error.full_text(), c.full_text);
  }
}

}  // namespace
}  // namespace orvex::error
