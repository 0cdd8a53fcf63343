// How a typed command function is called: its parameters had from the call, its result turned into
// the answer. Used by CommandTable::add; see command_table.hpp for the rules.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/commands/app_handle.hpp"
#include "app/commands/invocation.hpp"
#include "base/json/value.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"

namespace orvex::commands {

// One call as its command sees it.
struct Call {
  const json::Value& args;        // the argument object
  const AppHandle& app;
  std::string_view window_label;  // the window that called
};

namespace adapter {

// The parameters a call supplies itself; every other parameter is read from an argument key.
template <class T>
struct Supplied : std::false_type {};

template <>
struct Supplied<Call> : std::true_type {
  static std::expected<const Call*, std::string> from(const Call& call) { return &call; }
};

template <>
struct Supplied<AppHandle> : std::true_type {
  static std::expected<const AppHandle*, std::string> from(const Call& call) { return &call.app; }
};

// A state the application registers; asking for one it never registered fails the call.
template <>
struct Supplied<discord_presence::DiscordPresence> : std::true_type {
  static std::expected<discord_presence::DiscordPresence*, std::string> from(const Call& call) {
    if (!call.app.discord_presence) return std::unexpected(std::string("Discord presence state is not registered"));
    return call.app.discord_presence.get();
  }
};

template <class P>
constexpr bool supplied = Supplied<std::remove_cvref_t<P>>::value;

// The result and parameter types of a lambda, function object or function.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class R, class... P>
struct Signature<R(P...)> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (*)(P...)> {};

template <class Params>
struct KeyCount;
template <class... P>
struct KeyCount<std::tuple<P...>>
    : std::integral_constant<std::size_t, (std::size_t{0} + ... + (supplied<P> ? 0 : 1))> {};

// Where one parameter waits between being had and the call: a pointer to what the call supplies,
// or the value read.
template <class T, bool = Supplied<T>::value>
struct HeldOf {
  using type = std::optional<T>;
};
template <class T>
struct HeldOf<T, true> {
  using type = typename decltype(Supplied<T>::from(std::declval<const Call&>()))::value_type;
};

template <class P>
struct Slot {
  using T = std::remove_cvref_t<P>;
  typename HeldOf<T>::type held{};

  bool fill(const Call& call, std::string_view command, std::string_view key, std::string& error) {
    if constexpr (supplied<P>) {
      auto got = Supplied<T>::from(call);
      if (!got) {
        error = std::move(got.error());
        return false;
      }
      held = *got;
    } else {
      auto read = records::read_arg<T>(command, key, call.args);
      if (!read) {
        error = std::move(read.error());
        return false;
      }
      held.emplace(std::move(*read));
    }
    return true;
  }

  decltype(auto) take() {
    if constexpr (supplied<P>) {
      return *held;
    } else {
      return std::move(*held);
    }
  }
};

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

template <class T>
constexpr bool is_expected = false;
template <class T, class E>
constexpr bool is_expected<std::expected<T, E>> = true;

// A successful value as the page gets it.
template <class T>
json::Value answer_value(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, json::Value>) {
    return std::forward<T>(value);
  } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
    return json::Value();
  } else if constexpr (is_optional<V>) {
    return value ? answer_value(std::move(*value)) : json::Value();
  } else if constexpr (std::is_constructible_v<json::Value, V>) {
    return json::Value(std::forward<T>(value));
  } else {
    return records::to_value(value);
  }
}

template <class R>
Answer to_answer(R&& result) {
  using V = std::remove_cvref_t<R>;
  if constexpr (is_expected<V>) {
    static_assert(std::is_same_v<typename V::error_type, std::string>, "a command's error is its text");
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_void_v<typename V::value_type>) {
      return json::Value();
    } else {
      return answer_value(std::move(*result));
    }
  } else {
    return answer_value(std::forward<R>(result));
  }
}

// Has every parameter in order, the first failure ending the call, then runs `fn`.
template <class Fn, class... P, std::size_t... I>
Answer run(const Fn& fn, std::tuple<P...>*, std::index_sequence<I...>, std::string_view command,
           std::span<const std::string> keys, const Call& call) {
  std::tuple<Slot<P>...> slots;
  std::string error;
  [[maybe_unused]] std::size_t next_key = 0;
  [[maybe_unused]] const auto fill = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
    using Param = std::tuple_element_t<J, std::tuple<P...>>;
    const std::string_view key = supplied<Param> ? std::string_view() : std::string_view(keys[next_key++]);
    return std::get<J>(slots).fill(call, command, key, error);
  };
  if (!(true && ... && fill(std::integral_constant<std::size_t, I>{}))) return std::unexpected(std::move(error));
  using R = std::invoke_result_t<const Fn&, decltype(std::get<I>(slots).take())...>;
  if constexpr (std::is_void_v<R>) {
    std::invoke(fn, std::get<I>(slots).take()...);
    return json::Value();
  } else {
    return to_answer(std::invoke(fn, std::get<I>(slots).take()...));
  }
}

}  // namespace adapter

// The raw form every command is kept in.
using Handler = std::function<Answer(const Call& call)>;

// `fn` as a handler of the command `command`, its keyed parameters read from `keys` in order.
template <std::size_t N, class Fn>
Handler typed_handler(std::string command, const std::array<std::string, N>& keys, Fn fn) {
  using Params = typename adapter::Signature<std::decay_t<Fn>>::Params;
  static_assert(adapter::KeyCount<Params>::value == N, "one argument key for each parameter the call does not supply");
  return [command = std::move(command), keys, fn = std::move(fn)](const Call& call) -> Answer {
    return adapter::run(fn, static_cast<Params*>(nullptr), std::make_index_sequence<std::tuple_size_v<Params>>(),
                        command, keys, call);
  };
}

}  // namespace orvex::commands
