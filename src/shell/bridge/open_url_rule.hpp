// Which URLs the page may open in the system browser: one anchored, case-sensitive pattern.
#pragma once

#include <expected>
#include <regex>
#include <string>
#include <string_view>

namespace orvex::shell {

// The pattern text of the open-URL rule, built from the configured host names.
std::string open_url_pattern();

// The compiled rule; the error is the pattern compiler's message.
class OpenUrlRule {
 public:
  static std::expected<OpenUrlRule, std::string> compile(const std::string& pattern);

  // True only when the whole text matches.
  bool allows(std::string_view url) const;

  const std::string& pattern() const { return pattern_; }

 private:
  OpenUrlRule(std::string pattern, std::regex regex) : pattern_(std::move(pattern)), regex_(std::move(regex)) {}

  std::string pattern_;
  std::regex regex_;
};

}  // namespace orvex::shell
