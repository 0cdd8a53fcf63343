// An error as a chain of context texts, outermost first. What the player or a WARN line sees is the
// outermost text alone; the causes under it stay available for the debug log.
//
//   return std::unexpected(error::ContextError(fmt::format("write {}", shown), written.error()));
//   return std::unexpected(std::move(step.error()).wrapped("Préparation du lancement"));
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvex::error {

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

  // The texts under the outermost, joined with ": "; none when the error is a single text.
  std::optional<std::string> cause() const {
    if (messages_.size() < 2) return std::nullopt;
    return join(1);
  }

  // Every text, outermost first, joined with ": ".
  std::string full_text() const { return join(0); }

 private:
  std::string join(std::size_t first) const {
    std::string out;
    for (std::size_t i = first; i < messages_.size(); ++i) {
      if (!out.empty()) out += ": ";
      out += messages_[i];
    }
    return out;
  }

  std::vector<std::string> messages_;
};

}  // namespace orvex::error
