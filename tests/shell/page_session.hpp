// The launcher's page driven through WebKitWebDriver's session: scripts, waits for what it shows,
// clicks and keys as a player gives them, and pictures.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex::shell::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The launcher's page under WebKitWebDriver, for the end-to-end scenarios and the page tests: one
// driver session, whose checks answer "" or what went wrong with what the page showed, for
// ASSERT_EQ(…, "").
class Page {
 public:
  Page() = default;
  Page(std::string base, std::string id, fs::path screenshots);

  const std::string& base() const { return base_; }
  const std::string& id() const { return id_; }

  // The driver's reply to `script`, the body of an async function run in the page ("return x;").
  std::string run(const std::string& script) const;
  // The value of a page expression, as the driver's JSON ("\"text\"", "true", …); "" when the page
  // could not answer (navigating).
  std::string eval(const std::string& expression) const;
  // What the page shows (document.body.innerText).
  std::string text() const;
  std::string hash() const;

  // Starts keeping every text the page shows from now on (notices that come and go included).
  std::string watch_texts() const;
  // Waits until the page shows `text`, or has shown it since watch_texts().
  std::string wait_seen(const std::string& text, std::chrono::milliseconds limit = 60s) const;
  // Waits until the page shows `text` / the page expression holds.
  std::string wait_text(const std::string& text, std::chrono::milliseconds limit = 60s) const;
  std::string wait_until(const std::string& expression, const std::string& what,
                         std::chrono::milliseconds limit = 60s) const;

  // Waits for an enabled button whose text (spaces folded) is `label` (else holds it), then clicks
  // it as a pointer does: WebDriver's element click, at its centre, which fails when something covers
  // it.
  std::string click(const std::string& label, std::chrono::milliseconds limit = 60s) const;
  // The same for the first element matching the CSS `selector`.
  std::string click_css(const std::string& selector, std::chrono::milliseconds limit = 60s) const;

  // Key presses through WebDriver's actions ("\uE004" Tab, "\uE007" Enter, "\uE00D" space, or a
  // letter): each a key down and up on the focused element.
  std::string press(const std::vector<std::string>& keys) const;
  // Presses Tab until the focused element's text (or its label's) holds `label`; at most `tabs`.
  std::string tab_to(const std::string& label, int tabs = 60) const;

  // The window's picture, kept as <screenshots>/<name>.png (and, when ORVEX_TOUR_DIR names a folder,
  // a copy there of at most 300 KB). Answers "" or why not.
  std::string screenshot(const std::string& name) const;

 private:
  std::string find_element(const std::string& using_, const std::string& value) const;
  std::string click_element(const std::string& using_, const std::string& value, const std::string& what,
                            std::chrono::milliseconds limit) const;

  std::string base_;
  std::string id_;
  fs::path screenshots_;
};

inline constexpr const char* kTab = "\xee\x80\x84";    // U+E004
inline constexpr const char* kEnter = "\xee\x80\x87";  // U+E007
inline constexpr const char* kSpace = "\xee\x80\x8d";  // U+E00D

}  // namespace orvex::shell::testing
