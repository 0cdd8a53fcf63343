// Which URLs the page may open in the system browser: one anchored, case-sensitive pattern over a
// text of bounded length.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace orvex::shell {

// Far past any real link; a longer text is refused before the pattern sees it.
inline constexpr std::size_t kMaxOpenUrlBytes = 64 * 1024;

// The pattern text of the open-URL rule, built from the configured host names.
std::string open_url_pattern();

// The compiled rule; the error is the pattern compiler's message. The URL comes from the page (and
// from the backend's news through it): the matcher is RE2, linear in time and stack in the text,
// where a backtracking one recurses once per character.
class OpenUrlRule {
 public:
  static std::expected<OpenUrlRule, std::string> compile(const std::string& pattern);

  // True only when the whole text matches and is at most kMaxOpenUrlBytes long.
  bool allows(std::string_view url) const;

  const std::string& pattern() const { return pattern_; }

 private:
  OpenUrlRule(std::string pattern, std::shared_ptr<const re2::RE2> regex)
      : pattern_(std::move(pattern)), regex_(std::move(regex)) {}

  std::string pattern_;
  std::shared_ptr<const re2::RE2> regex_;
};

}  // namespace orvex::shell
