// An error of the launch steps: a chain of context texts, outermost first. What the player or a WARN
// line sees is the outermost text alone; the causes under it stay available for the debug log.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvex::launch {

class ContextError {
 public:
  explicit ContextError(std::string message) { messages_.push_back(std::move(message)); }
  ContextError(std::string context, std::string cause) {
    messages_.push_back(std::move(context));
    messages_.push_back(std::move(cause));
  }

  // This error as the cause of a new outermost text.
  ContextError wrapped(std::string context) && {
    messages_.insert(messages_.begin(), std::move(context));
    return std::move(*this);
  }

  const std::string& outermost() const { return messages_.front(); }
  const std::vector<std::string>& messages() const { return messages_; }
  // Every text, outermost first, joined with ": ".
  std::string full_text() const {
    std::string out;
    for (const auto& m : messages_) {
      if (!out.empty()) out += ": ";
      out += m;
    }
    return out;
  }

 private:
  std::vector<std::string> messages_;
};

}  // namespace orvex::launch
