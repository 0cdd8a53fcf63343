// How a client treats 3xx answers.
//
// `none` gives the 3xx back as the answer. Otherwise the client follows each hop itself, up to
// `max_hops`, and asks `check_hop` (when there is one) about every target URL first, so a caller can
// keep its requests on hosts it trusts; libcurl never follows on its own. Whatever the policy, a hop
// must use one of the client's redirect protocols, and a target holding user information is refused
// before it is asked (libcurl would send it as credentials).
//
// The check runs before the hop limit and learns how many URLs the chain has requested so far (the
// first one included), so a caller with a limit of its own can refuse in its own words.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace orvex::http {

struct RedirectPolicy {
  enum class Mode { none, follow };

  // An empty error text refuses with a generic message.
  using HopCheck = std::function<std::expected<void, std::string>(std::string_view url, unsigned urls_requested)>;

  Mode mode = Mode::none;
  unsigned max_hops = 0;
  HopCheck check_hop;  // absent means every hop is allowed

  static RedirectPolicy none() { return {}; }
  static RedirectPolicy follow(unsigned max_hops) { return {Mode::follow, max_hops, {}}; }
  static RedirectPolicy checked(unsigned max_hops, HopCheck check) {
    return {Mode::follow, max_hops, std::move(check)};
  }
};

}  // namespace orvex::http
