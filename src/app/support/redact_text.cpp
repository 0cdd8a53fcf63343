#include "app/support/redact_text.hpp"

#include <array>
#include <cstddef>

#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "base/text/unicode_trim.hpp"
#include "base/text/utf8.hpp"

namespace orvex::support {

namespace {

constexpr std::array<std::string_view, 18> kAssignmentKeys = {
    "access_token", "refresh_token", "accesstoken", "refreshtoken", "customtoken", "custom_token",
    "clientsecret", "client_secret", "token",       "session",      "sid",         "sig",
    "signature",    "api_key",       "apikey",      "password",     "secret",      "key"};
constexpr std::array<std::string_view, 4> kFlagNames = {"accesstoken", "uuid", "xuid", "clientid"};
constexpr std::array<std::string_view, 15> kJsonKeys = {
    "accesstoken", "refreshtoken",  "customtoken", "launchertoken", "access_token",
    "refresh_token", "custom_token", "apikey",     "api_key",       "authorization",
    "password",    "clientsecret",  "client_secret", "secret",      "token"};

constexpr std::string_view kMask = "<REDACTED>";
constexpr std::string_view kMaskLower = "<redacted>";

// Only well-formed UTF-8 can be white space.
std::size_t leading_whitespace(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto scalar = text::decode_utf8_scalar(line, pos);
    if (!scalar || !text::is_unicode_whitespace(scalar->code_point)) break;
    pos += scalar->length;
  }
  return pos;
}

constexpr std::string_view kHeader = "authorization:";

bool is_authorization_line(std::string_view line) {
  const std::string_view rest = line.substr(leading_whitespace(line));
  if (rest.size() < kHeader.size()) return false;
  for (std::size_t i = 0; i < kHeader.size(); ++i) {
    if (text::ascii_lower(rest[i]) != kHeader[i]) return false;
  }
  return true;
}

// The text and its copy with only A-Z lowered, edited side by side so that the copy is made once
// per text rather than once per key. Every edit keeps positions in both equal.
class Matched {
 public:
  explicit Matched(std::string text) : text_(std::move(text)), lower_(text::ascii_lower(text_)) {}

  const std::string& text() const { return text_; }
  const std::string& lower() const { return lower_; }
  std::string take() && { return std::move(text_); }

  void reset(std::string text) {
    text_ = std::move(text);
    lower_ = text::ascii_lower(text_);
  }

  // Building the next version: keep a piece of the current text, or write new text.
  struct Edit {
    std::string text;
    std::string lower;
  };
  void keep(Edit& e, std::size_t from, std::size_t to) const {
    e.text.append(text_, from, to - from);
    e.lower.append(lower_, from, to - from);
  }
  static void write(Edit& e, std::string_view text, std::string_view lower) {
    e.text.append(text);
    e.lower.append(lower);
  }
  void commit(Edit& e, std::size_t from) {
    keep(e, from, text_.size());
    text_ = std::move(e.text);
    lower_ = std::move(e.lower);
  }

 private:
  std::string text_;
  std::string lower_;
};

bool has(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// key=value becomes key=<REDACTED>; the value ends at & space LF TAB CR " ' < > or the end.
void mask_assignments(Matched& m) {
  if (!has(m.text(), "=")) return;
  for (std::string_view key : kAssignmentKeys) {
    const std::string pattern = std::string(key) + "=";
    std::size_t hit = m.lower().find(pattern);
    if (hit == std::string::npos) continue;
    Matched::Edit e;
    std::size_t from = 0;
    do {
      m.keep(e, from, hit);
      Matched::write(e, pattern, pattern);
      Matched::write(e, kMask, kMaskLower);
      const std::size_t value = hit + pattern.size();
      std::size_t end = m.text().find_first_of("& \n\t\r\"'<>", value);
      from = end == std::string::npos ? m.text().size() : end;
      hit = m.lower().find(pattern, from);
    } while (hit != std::string::npos);
    m.commit(e, from);
  }
}

// --flag=value, --flag value, --flag "value": the value becomes <REDACTED>, flag, separator and
// quotes stay.
void mask_flags(Matched& m) {
  if (!has(m.text(), "--")) return;
  for (std::string_view name : kFlagNames) {
    const std::string pattern = "--" + std::string(name);
    std::size_t hit = m.lower().find(pattern);
    if (hit == std::string::npos) continue;
    Matched::Edit e;
    std::size_t from = 0;
    bool changed = false;
    while (hit != std::string::npos) {
      const std::string& text = m.text();
      const std::size_t after = hit + pattern.size();
      if (after >= text.size()) break;
      std::size_t start;
      if (text[after] == '=') {
        start = after + 1;
      } else if (text::is_ascii_blank(text[after])) {
        start = text.find_first_not_of(" \t", after);
        if (start == std::string::npos) break;  // only blanks to the end: nothing to mask
      } else {
        hit = m.lower().find(pattern, after);  // a longer word: no value
        continue;
      }
      if (start >= text.size()) break;
      std::size_t value = start;
      std::size_t end;
      const char quote = text[start];
      if (quote == '"' || quote == '\'') {
        value = start + 1;
        if (value >= text.size()) break;  // an opening quote at the end: nothing to mask
        const char stops[] = {quote, '\n', '\r', '\0'};
        end = text.find_first_of(stops, value);
      } else {
        end = text.find_first_of("\t\n\r \"'", value);
      }
      if (end == std::string::npos) end = text.size();
      m.keep(e, from, value);
      if (end > value) Matched::write(e, kMask, kMaskLower);
      from = end;
      changed = true;
      if (end >= text.size()) break;
      hit = m.lower().find(pattern, end);
    }
    if (changed) m.commit(e, from);
  }
}

// Lines split at LF (a CR before it goes with it), joined with LF: CR LF becomes LF and a final
// line end goes.
void mask_authorization_lines(Matched& m) {
  const std::string& text = m.text();
  if (text.find('\n') == std::string::npos) {
    if (is_authorization_line(text)) m.reset(redact_authorization_line(text));
    return;
  }
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (const std::string_view line : text::split_lines(text)) {
    if (!first) out.push_back('\n');
    first = false;
    out += redact_authorization_line(line);
  }
  m.reset(std::move(out));
}

// "key": "value" becomes "key": "<REDACTED>"; other value kinds stay. A string the text ends in
// is masked to the end: a value cut short (a file read only up to its cap) keeps no head.
void mask_json_strings(Matched& m) {
  if (!has(m.text(), "\"")) return;
  for (std::string_view key : kJsonKeys) {
    const std::string pattern = "\"" + std::string(key) + "\"";
    std::size_t hit = m.lower().find(pattern);
    if (hit == std::string::npos) continue;
    Matched::Edit e;
    std::size_t from = 0;
    bool changed = false;
    while (hit != std::string::npos) {
      const std::string& text = m.text();
      const std::size_t after = hit + pattern.size();
      std::size_t p = after;
      while (p < text.size() && text::is_ascii_blank(text[p], text::AsciiBlanks::line_ends)) ++p;
      bool is_string = p < text.size() && text[p] == ':';
      if (is_string) {
        ++p;
        while (p < text.size() && text::is_ascii_blank(text[p], text::AsciiBlanks::line_ends)) ++p;
        is_string = p < text.size() && text[p] == '"';
      }
      if (!is_string) {
        hit = m.lower().find(pattern, after);
        continue;
      }
      const std::size_t value = p + 1;
      std::size_t i = value;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      m.keep(e, from, value);
      Matched::write(e, kMask, kMaskLower);
      changed = true;
      if (i >= text.size()) {
        from = text.size();
        break;
      }
      from = i;
      hit = m.lower().find(pattern, i);
    }
    if (changed) m.commit(e, from);
  }
}

void replace_all(std::string& text, std::string_view what, std::string_view mask) {
  if (what.empty()) return;
  std::size_t hit = text.find(what);
  if (hit == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  do {
    out.append(text, from, hit - from);
    out.append(mask);
    from = hit + what.size();
    hit = text.find(what, from);
  } while (hit != std::string::npos);
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

// The text, then the same with every "\" turned into "/".
void mask_path(std::string& text, std::string_view path, std::string_view mask) {
  replace_all(text, path, mask);
  if (path.find('\\') == std::string_view::npos) return;
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  replace_all(text, slashed, mask);
}

bool is_token_char(char c) {
  return text::is_ascii_alnum(c) || c == '-' || c == '_' || c == '.';
}

// A JWT (three segments, the header starting "eyJ") or a launcher session token (80 to 1024 bytes,
// two non-empty segments): shapes that are secrets wherever they stand.
bool is_token_shape(std::string_view run) {
  const std::size_t first_dot = run.find('.');
  if (first_dot == std::string_view::npos) return false;
  const std::size_t second_dot = run.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return run.size() >= 80 && run.size() <= 1024 && first_dot > 0 && first_dot + 1 < run.size();
  }
  if (run.find('.', second_dot + 1) != std::string_view::npos) return false;
  return first_dot >= 10 && run.starts_with("eyJ");
}

// Tokens standing bare (after a log prefix, on the line after their flag or key) escape the
// key-based passes; their shape gives them away.
void mask_bare_tokens(std::string& text) {
  std::string out;
  bool changed = false;
  std::size_t i = 0;
  std::size_t kept = 0;
  while (i < text.size()) {
    if (!is_token_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_token_char(text[end])) ++end;
    const std::size_t run_end = end;
    // Dots around a run are punctuation ("... the token X."), not part of it.
    while (i < end && text[i] == '.') ++i;
    while (end > i && text[end - 1] == '.') --end;
    // Both shapes hold a dot and take 12 bytes at least.
    if (end - i >= 12 && is_token_shape(std::string_view(text).substr(i, end - i))) {
      out.append(text, kept, i - kept);
      out.append(kMask);
      kept = end;
      changed = true;
    }
    i = run_end;
  }
  if (!changed) return;
  out.append(text, kept, std::string::npos);
  text = std::move(out);
}

std::optional<std::string> taken_home(const platform::EnvLookup& env) {
  std::optional<std::string> home = env("USERPROFILE");
  if (!home || !text::is_valid_utf8(*home)) {
    home = env("HOME");
    if (home && !text::is_valid_utf8(*home)) home.reset();
  }
  if (!home || home->empty()) return std::nullopt;
  while (!home->empty() && home->back() == '/') home->pop_back();
  if (home->empty()) return std::nullopt;
  return home;
}

}  // namespace

RedactionScope RedactionScope::read(std::span<const std::filesystem::path> roots, const platform::EnvLookup& env) {
  RedactionScope scope;
  scope.home = taken_home(env);
  for (const std::filesystem::path& root : roots) {
    std::string text = text::lossy_utf8(root.native());
    // A root of "/" would mask every separator.
    if (text.empty() || text == "/") continue;
    scope.roots.push_back(std::move(text));
  }
  return scope;
}

std::string redact_authorization_line(std::string_view line) {
  if (!is_authorization_line(line)) return std::string(line);
  std::string out(line.substr(0, leading_whitespace(line)));
  out += "Authorization: <REDACTED>";
  return out;
}

std::string redact_sensitive_text(std::string_view text, std::span<const std::filesystem::path> roots,
                                  const platform::EnvLookup& env) {
  return redact_sensitive_text(text, RedactionScope::read(roots, env));
}

std::string redact_sensitive_text(std::string_view text, const RedactionScope& scope) {
  Matched m{std::string(text)};
  mask_assignments(m);
  mask_flags(m);
  mask_authorization_lines(m);
  mask_json_strings(m);
  std::string out = std::move(m).take();
  if (scope.home) mask_path(out, *scope.home, "<USER_HOME>");
  for (const std::string& root : scope.roots) mask_path(out, root, "<ORVEX_PATH>");
  mask_bare_tokens(out);
  return out;
}

}  // namespace orvex::support
