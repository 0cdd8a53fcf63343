/*
 * Drives one WebDriver session: requests go out under base_ and id_, and the JSON replies come
 * back as plain strings. Page scripts pass through run, whose reply eval, text and hash unwrap;
 * the waits poll eval until it answers true. A click looks its element up, checks that nothing
 * covers it, then asks the driver to click, and starts over on failure until its time is up. Page
 * keeps no page state itself, but watch_texts leaves an observer and a list in the page's window,
 * which wait_seen reads later.
 */
#include "shell/page_session.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/codec/base64.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "shell/desktop_session.hpp"
#include "shell/webdriver_client.hpp"
#include "support/bounded_wait.hpp"

namespace orvex::shell::testing {

namespace {

// The key under which WebDriver wraps an element reference, both in its replies and in script
// arguments.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

void write_bytes(const fs::path& path, const std::string& bytes,
                 fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the permissions change.
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

// Serves request bodies and also text placed inside page scripts, where a JSON string reads as a
// JavaScript literal.
std::string json_quoted(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// The `value` member of a WebDriver reply.
std::optional<json::Value> reply_value(const std::string& body) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* value = parsed->find("value");
  if (!value) return std::nullopt;
  return *value;
}

// Answers "" for a value that is not a string, such as the object WebDriver sends for an error. A
// script that threw still comes through, as run turns it into a "failed: …" string.
std::string string_value(const std::string& body) {
  auto value = reply_value(body);
  if (!value || !value->if_string()) return {};
  return *value->if_string();
}

// A PNG of `pixbuf` scaled by `scale`, as bytes.
std::string png_bytes(GdkPixbuf* pixbuf, double scale) {
  // At full size this takes a reference instead of a copy, so both branches own `scaled` and the
  // one unref below suits either.
  GdkPixbuf* scaled = scale >= 1.0 ? GDK_PIXBUF(g_object_ref(pixbuf))
                                   : gdk_pixbuf_scale_simple(pixbuf, int(gdk_pixbuf_get_width(pixbuf) * scale),
                                                             int(gdk_pixbuf_get_height(pixbuf) * scale), GDK_INTERP_HYPER);
  gchar* buffer = nullptr;
  gsize size = 0;
  std::string out;
  if (scaled && gdk_pixbuf_save_to_buffer(scaled, &buffer, &size, "png", nullptr, "compression", "9", nullptr)) {
    out.assign(buffer, size);
  }
  g_free(buffer);
  if (scaled) g_object_unref(scaled);
  return out;
}

// `png` scaled down until it fits in `limit` bytes; "" when it cannot be read.
std::string fit_png(const std::string& png, std::size_t limit) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return {};
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this pixbuf, so it must stay alive until the loop is done with it.
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::string out;
  // Each try scales the full-size picture again, so blur does not build up: 1.0, 0.85, 0.7225 and
  // so on, down to about 0.23 at the tenth and last.
  for (double scale = 1.0; pixbuf && scale > 0.2; scale *= 0.85) {
    out = png_bytes(pixbuf, scale);
    if (!out.empty() && out.size() <= limit) break;
  }
  g_object_unref(loader);
  return out;
}

}  // namespace

Page::Page(std::string base, std::string id, fs::path screenshots)
    : base_(std::move(base)), id_(std::move(id)), screenshots_(std::move(screenshots)) {}

std::string Page::run(const std::string& script) const {
  // WebDriver's async execution appends its completion callback to the arguments; "args" is empty,
  // so the callback is arguments[0]. A throw or a rejected promise also calls it, with a "failed:
  // …" string, so the driver answers at once instead of waiting for its script timeout.
  const std::string body = R"({"script":)" +
                           json_quoted("const done = arguments[0]; (async () => {" + script +
                                  "})().then(done, (e) => done('failed: ' + String(e && e.message || e)));") +
                           R"(,"args":[]})";
  return request("POST", base_ + "/session/" + id_ + "/execute/async", body).body;
}

std::string Page::eval(const std::string& expression) const {
  auto value = reply_value(run("return (" + expression + ");"));
  if (!value) return {};
  return json::to_compact(*value);
}

std::string Page::text() const { return string_value(run("return document.body ? document.body.innerText : '';")); }

std::string Page::hash() const { return string_value(run("return location.hash;")); }

std::string Page::wait_until(const std::string& expression, const std::string& what, std::chrono::milliseconds limit) const {
  // The `!!` turns a truthy value such as "abc" or 3 into true, the only answer accepted here. A
  // page that is navigating or an expression that throws gives another text, which counts as not
  // yet. The qualified name is needed because this member hides the free function.
  const bool seen = shell::testing::wait_until([&] { return eval("!!(" + expression + ")") == "true"; }, limit);
  if (seen) return "";
  return "timed out waiting for " + what + "; the page shows:\n" + text();
}

// Calling it again empties the list but keeps the one observer, which looks window.__e2eSeen up at
// each change and so fills the new list. Loading another document drops both, and it must then be
// called again.
std::string Page::watch_texts() const {
  const std::string reply = run(
      "window.__e2eSeen = [];"
      " if (!window.__e2eWatch) { window.__e2eWatch = new MutationObserver((changes) => { for (const c of changes) {"
      " if (c.type === 'characterData') window.__e2eSeen.push(c.target.data || '');"
      " for (const n of c.addedNodes) window.__e2eSeen.push(n.textContent || ''); } });"
      " window.__e2eWatch.observe(document.documentElement, { childList: true, subtree: true, characterData: true }); }"
      " return 'watching';");
  return reply.find("watching") != std::string::npos ? "" : "could not watch the page: " + reply;
}

std::string Page::wait_seen(const std::string& wanted, std::chrono::milliseconds limit) const {
  const std::string w = json_quoted(wanted);
  // Without watch_texts the list is missing and `|| []` leaves just the check of what is shown
  // now.
  return wait_until("document.body.innerText.includes(" + w + ") || (window.__e2eSeen || []).some((t) => t.includes(" + w + "))",
                    "\"" + wanted + "\" shown", limit);
}

std::string Page::wait_text(const std::string& wanted, std::chrono::milliseconds limit) const {
  // innerText is the text as shown, upper-cased where the style says so; textContent as written.
  const std::string w = json_quoted(wanted);
  return wait_until("document.body && (document.body.innerText.includes(" + w + ") || document.body.textContent.includes(" + w + "))",
                    "\"" + wanted + "\"", limit);
}

// Looks once, without waiting, and answers the driver's element id, or "" when there is no match
// or the reply is not a 200. Callers do the polling.
std::string Page::find_element(const std::string& using_, const std::string& value) const {
  const auto reply = request("POST", base_ + "/session/" + id_ + "/element",
                             R"({"using":)" + json_quoted(using_) + R"(,"value":)" + json_quoted(value) + "}");
  if (reply.status != 200) return {};
  auto found = reply_value(reply.body);
  const json::Value* id = found ? found->find(kElementKey) : nullptr;
  return id && id->if_string() ? *id->if_string() : std::string();
}

std::string Page::click_element(const std::string& using_, const std::string& value, const std::string& what,
                                std::chrono::milliseconds limit) const {
  std::string last;
  const bool clicked = shell::testing::wait_until(
      [&] {
        // Looked up again at each try, since a page that redraws may replace the element and leave
        // an older id stale.
        const std::string element = find_element(using_, value);
        if (element.empty()) return false;
        // A pointer lands on whatever is on top: wait until nothing (a notice, a closing modal) covers
        // the element's centre, as a player waits for it.
        const std::string reference = R"({")" + std::string(kElementKey) + R"(":")" + element + R"("})";
        // elementFromPoint takes viewport coordinates and gives null outside the viewport, hence
        // the scroll first. A hit on a descendant counts too, such as an icon inside the button.
        // The driver turns the reference in "args" into the DOM element itself.
        const auto uncovered = request(
            "POST", base_ + "/session/" + id_ + "/execute/sync",
            R"({"script":"const e = arguments[0]; e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();)"
            R"( const t = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);)"
            R"( return !!t && (t === e || e.contains(t));","args":[)" + reference + "]}");
        const auto on_top = reply_value(uncovered.body);
        // An error reply holds no boolean, so it also lands here and leads to another try, with
        // its body kept for the message.
        if (!on_top || !on_top->if_bool() || !*on_top->if_bool()) {
          last = "covered: " + uncovered.body;
          return false;
        }
        const auto reply = request("POST", base_ + "/session/" + id_ + "/element/" + element + "/click", "{}");
        last = reply.body;
        return reply.status == 200;
      },
      limit);
  if (clicked) return "";
  return "could not click " + what + " (" + last + "); the page shows:\n" + text();
}

std::string Page::click(const std::string& label, std::chrono::milliseconds limit) const {
  // XPath 1.0 literals have no escapes, so a label holding a double quote is wrapped in single
  // quotes instead.
  const std::string literal = label.find('"') == std::string::npos ? "\"" + label + "\"" : "'" + label + "'";
  const std::string exact = "//button[not(@disabled) and normalize-space(.)=" + literal + "]";
  const std::string within = "//button[not(@disabled) and contains(normalize-space(.), " + literal + ")]";
  std::string last;
  const bool clicked = test::reached_within(
      [&] {
        // The exact text goes first, so that "Play" does not hit an earlier "Play offline". An
        // absent button is skipped at once, and one that is found gets 2 s, after which both
        // searches start again in case the page has changed.
        for (const auto* xpath : {&exact, &within}) {
          if (find_element("xpath", *xpath).empty()) continue;
          last = click_element("xpath", *xpath, "the button \"" + label + "\"", 2s);
          if (last.empty()) return true;
        }
        return false;
      },
      limit, 100ms);
  if (clicked) return "";
  // `last` is filled once a button was found but not clicked, and already carries the page's text
  // from click_element.
  return last.empty() ? "no enabled button \"" + label + "\"; the page shows:\n" + text() : last;
}

std::string Page::click_css(const std::string& selector, std::chrono::milliseconds limit) const {
  return click_element("css selector", selector, "\"" + selector + "\"", limit);
}

// The keys go in one request as a single sequence, each released before the next goes down: two
// keys make four actions.
std::string Page::press(const std::vector<std::string>& keys) const {
  std::string actions;
  for (const auto& key : keys) {
    if (!actions.empty()) actions += ",";
    actions += R"({"type":"keyDown","value":)" + json_quoted(key) + R"(},{"type":"keyUp","value":)" + json_quoted(key) + "}";
  }
  const auto reply = request("POST", base_ + "/session/" + id_ + "/actions",
                             R"({"actions":[{"type":"key","id":"keyboard","actions":[)" + actions + "]}]}");
  // Releases whatever the driver still holds down and resets its input state, even after a
  // refusal, so the next press starts afresh.
  request("DELETE", base_ + "/session/" + id_ + "/actions");
  return reply.status == 200 ? "" : "the driver refused the keys: " + reply.body;
}

std::string Page::tab_to(const std::string& label, int tabs) const {
  // A checkbox or other field has no text of its own, so the enclosing label's is taken when there
  // is one. Focus on the body counts as none.
  const std::string focused =
      "(() => { const e = document.activeElement; if (!e || e === document.body) return ''; const l = e.closest('label');"
      " return ((l || e).textContent || '').replace(/\\s+/g, ' ').trim(); })()";
  std::string now;
  // Checks before each press and once after the last: with `tabs` at 2, three checks and two
  // presses. A label that already has the focus needs no press.
  for (int i = 0; i <= tabs; ++i) {
    now = string_value(run("return " + focused + ";"));
    if (now.find(label) != std::string::npos) return "";
    if (i == tabs) break;
    if (auto pressed = press({kTab}); !pressed.empty()) return pressed;
  }
  return "Tab never reached \"" + label + "\" (last focus: \"" + now + "\"); the page shows:\n" + text();
}

// Only CSS transitions are waited for, at most 5 s, so an endless animation such as a spinner does
// not hold the picture back.
std::string Page::screenshot(const std::string& name) const {
  // The picture is the last frame painted: let running transitions (a bar growing, a modal fading)
  // end, then two frames go by, so that it shows what the page holds now.
  run("const end = Date.now() + 5000; while (Date.now() < end &&"
      " document.getAnimations().some((a) => typeof CSSTransition !== 'undefined' && a instanceof CSSTransition))"
      " await new Promise((r) => setTimeout(r, 20));"
      " await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 'painted';");
  const auto picture = request("GET", base_ + "/session/" + id_ + "/screenshot");
  if (picture.status != 200) return "no screenshot: " + picture.body;
  auto png = codec::decode_base64(string_value(picture.body));
  if (!png) return "no screenshot: " + png.error();
  const std::string bytes(reinterpret_cast<const char*>(png->data()), png->size());
  fs::create_directories(screenshots_);
  write_bytes(screenshots_ / (name + ".png"), bytes);
  // A variable that is set but empty counts as unset. The copy is readable by group and others,
  // while the full picture keeps write_bytes' owner-only default.
  if (const char* tour = std::getenv("ORVEX_TOUR_DIR"); tour && *tour) {
    const std::string small = fit_png(bytes, 300 * 1024);
    if (small.empty()) return "the screenshot " + name + " could not be scaled";
    write_bytes(fs::path(tour) / (name + ".png"), small, fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read | fs::perms::others_read);
  }
  return "";
}

}  // namespace orvex::shell::testing
