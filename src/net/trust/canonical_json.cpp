#include "net/trust/canonical_json.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/number_format.hpp"
#include "base/json/scanner.hpp"
#include "base/json/writer.hpp"

namespace orvex::trust {
namespace {

// The canonical order is the JSON layer's own object order: std::string compares as unsigned
// bytes, a proper prefix first. Should that container ever change, this must become a real sort.
static_assert(std::is_same_v<json::Object, std::map<std::string, json::Value, std::less<>>>,
              "canonical order relies on objects kept sorted by key bytes");

bool all_numbers_finite(const json::Value& v) {
  if (const double* d = v.if_double()) return std::isfinite(*d);
  if (const json::Array* a = v.if_array()) {
    for (const auto& item : *a) {
      if (!all_numbers_finite(item)) return false;
    }
  }
  if (const json::Object* o = v.if_object()) {
    for (const auto& [key, item] : *o) {
      if (!all_numbers_finite(item)) return false;
    }
  }
  return true;
}

constexpr const char* kNotFinite = "a number is NaN or infinite and has no JSON form";

// Writes the canonical form of each value as the scanner reads it, making the same scanner calls
// in the same order as json::parse, so that a text is refused with the same error at the same
// place. An object's members are written in the order they come, each followed by a comma, and
// put in key order when the object closes.
class CanonicalReader {
 public:
  CanonicalReader(json::Scanner& in, std::string& out, ManifestText& found) : in_(in), out_(out), found_(found) {}

  bool value(bool top) {
    using Start = json::Scanner::Start;
    // Only this value itself, not one nested in it, answers a capture.
    std::optional<std::string>* const capture = std::exchange(string_seen_, nullptr);
    Start start;
    if (!in_.value_start(start)) return false;
    switch (start) {
      case Start::null: out_ += "null"; return true;
      case Start::true_literal: out_ += "true"; return true;
      case Start::false_literal: out_ += "false"; return true;
      case Start::number: return number();
      case Start::string: {
        std::string_view s;
        if (!in_.string(s)) return false;
        if (capture != nullptr) *capture = std::string(s);
        json::append_quoted(out_, s);
        return true;
      }
      case Start::array: return array();
      case Start::object: return object(top);
    }
    return false;
  }

  bool finite() const { return finite_; }

 private:
  struct Member {
    std::string key;
    std::size_t begin = 0;  // the member's "key":value and its comma, in out_
    std::size_t end = 0;
  };

  bool number() {
    json::Number n;
    if (!in_.number(n)) return false;
    switch (n.kind) {
      case json::Number::Kind::unsigned_integer: json::append_u64(out_, n.u); break;
      case json::Number::Kind::signed_integer: json::append_i64(out_, n.i); break;
      case json::Number::Kind::floating:
        if (!std::isfinite(n.f)) finite_ = false;
        json::append_f64(out_, n.f);
        break;
    }
    return true;
  }

  bool array() {
    if (!in_.enter()) return false;
    in_.eat();
    out_ += '[';
    bool first = true;
    bool any = false;
    for (;;) {
      const json::Scanner::Step step = in_.next_element(first);
      if (step == json::Scanner::Step::failed) return false;
      if (step == json::Scanner::Step::end) break;
      if (any) out_ += ',';
      any = true;
      if (!value(false)) return false;
    }
    out_ += ']';
    return true;
  }

  bool object(bool top) {
    if (!in_.enter()) return false;
    in_.eat();
    out_ += '{';
    const std::size_t first_member = out_.size();
    std::vector<Member> members;
    bool first = true;
    for (;;) {
      std::string_view key_view;
      const json::Scanner::Step step = in_.next_key(first, key_view);
      if (step == json::Scanner::Step::failed) return false;
      if (step == json::Scanner::Step::end) break;
      std::string key(key_view);
      if (!in_.colon()) return false;
      const std::size_t begin = out_.size();
      json::append_quoted(out_, key);
      out_ += ':';
      // The members the check looks at: the last of each name counts, as in the value tree.
      std::optional<std::string> string_value;
      if (top && key == "signature") string_seen_ = &string_value;
      const std::size_t value_begin = out_.size();
      if (!value(false)) return false;
      if (top && key == "signature") found_.signature = std::move(string_value);
      if (top && key == "requireSignature") {
        found_.require_signature = std::string_view(out_).substr(value_begin) == "true";
      }
      if (top && (key == "signature" || key == "signatures")) {
        out_.resize(begin);  // left out of the signed bytes
        continue;
      }
      out_ += ',';
      members.push_back({std::move(key), begin, out_.size()});
    }
    put_in_key_order(first_member, members);
    if (out_.back() == ',') {
      out_.back() = '}';
    } else {
      out_ += '}';
    }
    return true;
  }

  // The members from `first_member` on, in ascending key order, each key once with its last value.
  void put_in_key_order(std::size_t first_member, const std::vector<Member>& members) {
    // Most objects (a manifest's file entries) come in key order already.
    const bool ascending = std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
                             return !(a.key < b.key);
                           }) == members.end();
    if (ascending) return;
    std::vector<std::size_t> order(members.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
    // Of a repeated key only the last (the highest index, last among equals) stays.
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + 1 < order.size() && members[order[i + 1]].key == members[order[i]].key) continue;
      kept.push_back(order[i]);
    }

    if (members.size() <= kRotateAtMost) {
      // Few members (a manifest's top level, whose `files` may be most of the text): each kept one
      // rotated to the front of what is left, so no copy of the object is made.
      std::vector<std::size_t> left(members.size());  // in their current order
      std::iota(left.begin(), left.end(), std::size_t{0});
      std::size_t front = first_member;
      for (const std::size_t want : kept) {
        std::size_t at = front;
        auto it = left.begin();
        for (; *it != want; ++it) at += members[*it].end - members[*it].begin;
        const std::size_t length = members[want].end - members[want].begin;
        std::rotate(out_.begin() + static_cast<std::ptrdiff_t>(front), out_.begin() + static_cast<std::ptrdiff_t>(at),
                    out_.begin() + static_cast<std::ptrdiff_t>(at + length));
        left.erase(it);
        front += length;
      }
      out_.resize(front);  // the earlier values of repeated keys
      return;
    }
    const std::string written = out_.substr(first_member);
    out_.resize(first_member);
    for (const std::size_t i : kept) {
      out_.append(written, members[i].begin - first_member, members[i].end - members[i].begin);
    }
  }

  static constexpr std::size_t kRotateAtMost = 32;

  json::Scanner& in_;
  std::string& out_;
  ManifestText& found_;
  std::optional<std::string>* string_seen_ = nullptr;
  bool finite_ = true;
};

}  // namespace

void canonicalize_json_value(json::Value&) {
  // Objects are held in key order from the moment they are built (see the assertion above), so
  // every value is already canonical; callers still make the call where the order matters.
}

std::expected<std::string, std::string> write_canonical_json(const json::Value& value) {
  if (!all_numbers_finite(value)) return std::unexpected(std::string(kNotFinite));
  return json::to_compact(value);
}

std::expected<std::string, std::string> manifest_signed_bytes(json::Value manifest) {
  if (json::Object* top = manifest.if_object()) {
    top->erase("signature");
    top->erase("signatures");
  }
  canonicalize_json_value(manifest);
  return write_canonical_json(manifest);
}

std::expected<ManifestText, json::Error> read_manifest_text(std::string_view raw) {
  json::Scanner in(raw);
  ManifestText found;
  std::string bytes;
  bytes.reserve(raw.size());
  CanonicalReader reader(in, bytes, found);
  if (!reader.value(true) || !in.finish()) return std::unexpected(in.error());
  if (reader.finite()) {
    found.signed_bytes = std::move(bytes);
  } else {
    found.signed_bytes = std::unexpected(std::string(kNotFinite));
  }
  return found;
}

}  // namespace orvex::trust
