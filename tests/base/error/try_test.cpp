/*
 * Tests of macros that unwrap a std::expected or return its error from the enclosing function, and
 * of the error type that stacks context over a cause. Small source functions succeed or fail on
 * request and count their calls. Tables wrap each macro use in a lambda, run it once for success
 * and once for failure, and compare the value, the error and the count. Separate tests show that
 * context and mapper expressions are evaluated only on failure, and the last one checks how the
 * error type renders its messages.
 */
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

// Returns 7 on success, so rows that go on to compute with the unwrapped value expect 14 (7 * 2)
// or 8 (7 + 1).
std::expected<int, std::string> number(bool ok) {
  ++calls;
  if (ok) return 7;
  return std::unexpected(std::string("bad number"));
}

// Has no value to unwrap, which exercises the macros as plain statements.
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

// Its error already has two messages, so a test can tell an added context from an error passed on
// untouched.
std::expected<int, ContextError> step(bool ok) {
  ++calls;
  if (ok) return 3;
  return std::unexpected(ContextError("inner step", "root cause"));
}

TEST(OrvexTry, ValueOrTheErrorReturned) {
  struct Case {
    const char* name;
    // The macros return from the lambda, not from the test, so the lambda's declared return type
    // is what the error must convert to.
    std::function<std::expected<int, std::string>(bool)> run;
    int value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"value", [](bool ok) -> std::expected<int, std::string> { return ORVEX_TRY(number(ok)) * 2; }, 14, "bad number"},
      {"void", [](bool ok) -> std::expected<int, std::string> {
         // On failure this leaves the lambda with the error, so the return of 1 below is reached
         // only when the check passes.
         ORVEX_TRY(check(ok));
         return 1;
       },
       1, "check refused"},
      {"error converted", [](bool ok) -> std::expected<int, std::string> { return *ORVEX_TRY(boxed(ok)); }, 5,
       "no box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is shared by all the sources, so it has to be cleared before each row.
    calls = 0;
    const auto passed = c.run(true);
    ASSERT_TRUE(passed.has_value()) << passed.error();
    EXPECT_EQ(*passed, c.value);
    const auto failed = c.run(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.error);
    // One call for the passing run and one for the failing run. A macro that evaluated its
    // expression again to fetch the value or the error would push this above two.
    EXPECT_EQ(calls, 2);
  }
}

TEST(OrvexTry, ContextPutOverTheError) {
  struct Case {
    const char* name;
    std::function<std::expected<int, ContextError>(bool)> run;
    int value;
    // Listed from the outermost context to the root cause.
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"text cause", [](bool ok) -> std::expected<int, ContextError> { return ORVEX_TRY_CONTEXT("read x", number(ok)); },
       7, {"read x", "bad number"}},
      {"void", [](bool ok) -> std::expected<int, ContextError> {
         // The context here is a std::string rather than a literal, so both forms are covered.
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
    // Comparing the whole list catches a lost cause or a doubled context, which a check of the
    // outermost text alone would miss.
    EXPECT_EQ(failed.error().messages(), c.messages);
    EXPECT_EQ(calls, 2);
  }
}

TEST(OrvexTry, ContextMadeOnlyOnFailure) {
  int made = 0;
  // Counts how often the context text is built, making its evaluation visible.
  const auto context = [&made] {
    ++made;
    return std::string("context");
  };
  const auto run = [&context](bool ok) -> std::expected<int, ContextError> {
    // An ordinary function would evaluate context() before the call, whatever number returns. Here
    // the expression must run only on the failure path.
    return ORVEX_TRY_CONTEXT(context(), number(ok));
  };
  ASSERT_TRUE(run(true).has_value());
  EXPECT_EQ(made, 0);
  ASSERT_FALSE(run(false).has_value());
  EXPECT_EQ(made, 1);
}

// The error type of a caller one layer up, which no text converts to by itself.
struct Refusal {
  std::string shown;
};

// Neither the value nor the error can be copied, so a macro that copied either one would not
// compile.
std::expected<std::unique_ptr<int>, std::unique_ptr<std::string>> owned_error(bool ok) {
  ++calls;
  if (ok) return std::make_unique<int>(9);
  return std::unexpected(std::make_unique<std::string>("owned"));
}

// Two template parameters put a comma in the call. The preprocessor splits macro arguments at
// commas inside angle brackets, so the caller wraps the whole call in parentheses. With char twice
// the sizes add up to 2.
template <class A, class B>
std::expected<int, std::string> sum(bool ok) {
  ++calls;
  if (ok) return static_cast<int>(sizeof(A) + sizeof(B));
  return std::unexpected(std::string("no sum"));
}

TEST(OrvexTry, ErrorMappedIntoTheCallersType) {
  // Builds a mapper that puts a prefix before the error text. The inner lambda owns the prefix,
  // because it is used after this call has returned and the parameter is gone.
  const auto refusal = [](std::string prefix) {
    return [prefix = std::move(prefix)](std::string error) { return Refusal{prefix + error}; };
  };
  struct Case {
    const char* name;
    std::function<std::expected<int, Refusal>(bool)> run;
    int value;
    std::string shown;
  };
  // The rows that capture by reference use refusal, which is declared earlier in the test and so
  // outlives them.
  const std::vector<Case> cases = {
      {"value", [&](bool ok) -> std::expected<int, Refusal> { return ORVEX_TRY_OR(number(ok), refusal("a: ")) + 1; },
       8, "a: bad number"},
      {"void", [&](bool ok) -> std::expected<int, Refusal> {
         ORVEX_TRY_OR(check(ok), refusal("b: "));
         return 1;
       },
       1, "b: check refused"},
      {"the error handed over as an rvalue",
       [](bool ok) -> std::expected<int, Refusal> {
         // The mapper takes the unique_ptr by value, which works only if the macro hands it the
         // error as an rvalue.
         auto box = ORVEX_TRY_OR(owned_error(ok), [](std::unique_ptr<std::string> error) { return Refusal{*error}; });
         return *box;
       },
       9, "owned"},
      {"commas inside parentheses",
       [&](bool ok) -> std::expected<int, Refusal> { return ORVEX_TRY_OR((sum<char, char>(ok)), refusal("c: ")); }, 2,
       "c: no sum"},
      {"a mapper that ignores the error",
       [](bool ok) -> std::expected<int, Refusal> {
         // An rvalue reference parameter does not bind to a named error, so this too requires the
         // macro to move it.
         return ORVEX_TRY_OR(step(ok), [](ContextError&&) { return Refusal{"fixed"}; });
       },
       3, "fixed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    const auto passed = c.run(true);
    ASSERT_TRUE(passed.has_value()) << passed.error().shown;
    EXPECT_EQ(*passed, c.value);
    const auto failed = c.run(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().shown, c.shown);
    EXPECT_EQ(calls, 2);
  }
}

TEST(OrvexTry, MapperMadeOnlyOnFailure) {
  int made = 0;
  // Counts the making of the mapper, not its use: the expression mapper() is itself a macro
  // argument.
  const auto mapper = [&made] {
    ++made;
    return [](std::string error) { return Refusal{std::move(error)}; };
  };
  const auto run = [&mapper](bool ok) -> std::expected<int, Refusal> { return ORVEX_TRY_OR(number(ok), mapper()); };
  ASSERT_TRUE(run(true).has_value());
  // Success must not even construct the mapper, so costly captures are paid for only on failure.
  EXPECT_EQ(made, 0);
  ASSERT_FALSE(run(false).has_value());
  EXPECT_EQ(made, 1);
}

TEST(ContextError, ShownTextAndCauses) {
  struct Case {
    const char* name;
    ContextError error;
    std::string outermost;
    // Empty when the error has a single text, as opposed to a cause that is present but blank.
    std::optional<std::string> cause;
    std::string full_text;
  };
  // Wrapping puts a new message in front, and the cause is then everything below it joined by ":
  // ", not just the next message. Thus "Lancement" over "read /x" and "No such file" has the cause
  // "read /x: No such file".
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
