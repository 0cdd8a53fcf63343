// Handing a failure back to the caller.
//
//   auto bytes = ORVEX_TRY(platform::read_whole_file(path));   // the value, or the error returned
//   ORVEX_TRY(platform::write_file_atomically(path, text));     // std::expected<void, E> works alike
//
// The expression is a call's std::expected result; on failure its error is returned, as
// std::unexpected, from the enclosing function (whose error type must be constructible from it
// without an explicit conversion); on success the macro's value is the expected's value, moved.
// It is a GNU statement expression (GCC and clang), marked __extension__ for -Wpedantic.
//
//   auto text = ORVEX_TRY_CONTEXT(fmt::format("read {}", shown), platform::read_whole_file(path));
//
// The same, the error returned as an error::ContextError under that context: a text error becomes
// its cause, a ContextError is wrapped. The context is evaluated only on failure.
//
//   const auto record = ORVEX_TRY_OR(load_version_json(dir, id), internal_with("Lecture des métadonnées"));
//   ORVEX_TRY_OR(check_install(dir), refuse_with("Le dossier du modpack n'existe pas."));
//
// The error mapped before it is returned: `mapper` is called with the error (an rvalue) and what it
// gives is returned as std::unexpected, so a caller turns another layer's error into its own in
// the same line. The mapper expression is evaluated only on failure. This form takes exactly two
// arguments: an expression with a comma outside parentheses (a template argument list, a braced
// list) goes in parentheses of its own, or the macro refuses to expand.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "base/error/context_error.hpp"

namespace orvex::error::detail {

template <class T, class E>
T take_value(std::expected<T, E>&& result) {
  return std::move(*result);
}

template <class E>
void take_value(std::expected<void, E>&&) {}

inline ContextError in_context(std::string context, std::string cause) {
  return ContextError(std::move(context), std::move(cause));
}

inline ContextError in_context(std::string context, ContextError cause) {
  return std::move(cause).wrapped(std::move(context));
}

}  // namespace orvex::error::detail

#define ORVEX_TRY(...)                                                                       \
  __extension__({                                                                            \
    auto&& orvex_try_result_ = (__VA_ARGS__);                                                \
    if (!orvex_try_result_) return ::std::unexpected(::std::move(orvex_try_result_).error()); \
    ::orvex::error::detail::take_value(::std::move(orvex_try_result_));                      \
  })

#define ORVEX_TRY_CONTEXT(context, ...)                                                        \
  __extension__({                                                                              \
    auto&& orvex_try_result_ = (__VA_ARGS__);                                                  \
    if (!orvex_try_result_) {                                                                  \
      return ::std::unexpected(                                                                \
          ::orvex::error::detail::in_context((context), ::std::move(orvex_try_result_).error())); \
    }                                                                                          \
    ::orvex::error::detail::take_value(::std::move(orvex_try_result_));                        \
  })

#define ORVEX_TRY_OR(expr, mapper)                                                \
  __extension__({                                                                 \
    auto&& orvex_try_result_ = (expr);                                            \
    if (!orvex_try_result_) {                                                     \
      return ::std::unexpected((mapper)(::std::move(orvex_try_result_).error())); \
    }                                                                             \
    ::orvex::error::detail::take_value(::std::move(orvex_try_result_));           \
  })
