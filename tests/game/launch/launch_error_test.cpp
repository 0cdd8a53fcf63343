// What a failed step's error becomes in the launch's: the player's text, and the causes kept for the
// debug log.
#include "game/launch/launch_error.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error/try.hpp"

namespace orvex::launch {
namespace {

// A step whose error is plain text. It yields 4 where context_step yields 5, so a row also shows
// that the value came from its own step.
std::expected<int, std::string> text_step(bool ok) {
  if (ok) return 4;
  return std::unexpected(std::string("No such file"));
}

// Its error has two levels, a context over a cause, which separates the mappers that keep the
// cause from those that keep the outer text alone.
std::expected<int, error::ContextError> context_step(bool ok) {
  if (ok) return 5;
  return std::unexpected(error::ContextError("read /x/index.json", "No such file"));
}

// The parts of a failed result that the table compares: the player's text, whether the error is
// internal, and its chain.
struct Mapped {
  std::string shown;
  bool internal = false;
  std::vector<std::string> messages;  // an internal error's chain, outermost first
};

Mapped mapped_from(const std::expected<int, LaunchError>& result) {
  // EXPECT_FALSE records the failure but does not stop the function, so the return below keeps a
  // success from being read as an error.
  EXPECT_FALSE(result.has_value());
  if (result.has_value()) return {};
  Mapped mapped{result.error().display_text()};
  if (const auto* internal = std::get_if<LaunchError::Internal>(&result.error().kind())) {
    mapped.internal = true;
    mapped.messages = internal->error.messages();
  } else {
    // An error that is not internal must be a Message; any other kind fails here, with the shown
    // text as a hint.
    EXPECT_NE(std::get_if<LaunchError::Message>(&result.error().kind()), nullptr) << mapped.shown;
  }
  return mapped;
}

TEST(LaunchErrorMappers, EachStepErrorBecomesTheLaunchsOwn) {
  struct Case {
    const char* name;
    // Runs one step through one mapper, succeeding or failing on demand. The lambdas state their
    // return type so that the step's value and the mapped error both fit it.
    std::function<std::expected<int, LaunchError>(bool)> run;
    int value;
    std::string shown;
    std::vector<std::string> messages;  // empty: a refusal
  };
  // With refuse_with and refuse_citing the cause survives at most in the shown text. With
  // internal_with only the new context is shown, and the step's own messages follow it in the
  // chain: a text error gives two entries, a context error three.
  const std::vector<Case> cases = {
      {"a fixed refusal, the text error dropped",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(text_step(ok), refuse_with("Index des assets manquant. Synchronisez le modpack."));
       },
       4, "Index des assets manquant. Synchronisez le modpack.", {}},
      {"a fixed refusal, the context error dropped",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(context_step(ok), refuse_with("Bibliothèques natives manquantes."));
       },
       5, "Bibliothèques natives manquantes.", {}},
      {"the step's own text",
       [](bool ok) -> std::expected<int, LaunchError> { return ORVEX_TRY_OR(text_step(ok), as_refusal); }, 4,
       "No such file", {}},
      {"a text cited",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(text_step(ok), refuse_citing("Manifest non vérifié: {}"));
       },
       4, "Manifest non vérifié: No such file", {}},
      {"a context error cited by its outermost text alone",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(context_step(ok), refuse_citing("Vérification du dossier mods impossible ({})."));
       },
       5, "Vérification du dossier mods impossible (read /x/index.json).", {}},
      {"a text error under an internal context",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(text_step(ok), internal_with("Lecture des métadonnées de version"));
       },
       4, "Lecture des métadonnées de version", {"Lecture des métadonnées de version", "No such file"}},
      {"a context error wrapped under an internal context",
       [](bool ok) -> std::expected<int, LaunchError> {
         return ORVEX_TRY_OR(context_step(ok), internal_with("Construction du plan forge échouée"));
       },
       5, "Construction du plan forge échouée",
       {"Construction du plan forge échouée", "read /x/index.json", "No such file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The success is run first: a mapper must leave the value alone and act on errors only.
    const auto passed = c.run(true);
    ASSERT_TRUE(passed.has_value()) << passed.error().display_text();
    EXPECT_EQ(*passed, c.value);
    const Mapped failed = mapped_from(c.run(false));
    EXPECT_EQ(failed.shown, c.shown);
    // An empty `messages` column marks a refusal, so the same column also tells which kind of
    // error is expected.
    EXPECT_EQ(failed.internal, !c.messages.empty());
    EXPECT_EQ(failed.messages, c.messages);
  }
}

}  // namespace
}  // namespace orvex::launch
