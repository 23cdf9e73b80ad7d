#pragma once
// std::expected's and_then and transform as free functions: this standard
// library (GCC 12) does not have the members yet. Same meaning, so a call
// becomes `r.and_then(f)` once it does.
#include <type_traits>
#include <utility>

#include "util/result.hpp"

namespace lomir {

// f(value) when `r` holds one (f gives a Result), else r's error.
template <typename T, typename F>
auto and_then(Result<T> r, F&& f) {
  if constexpr (std::is_void_v<T>) {
    using Out = std::invoke_result_t<F>;
    return r ? std::forward<F>(f)() : Out(std::unexpected(r.error()));
  } else {
    using Out = std::invoke_result_t<F, T&&>;
    return r ? std::forward<F>(f)(std::move(*r)) : Out(std::unexpected(r.error()));
  }
}

// f(value) as a Result when `r` holds one, else r's error.
template <typename T, typename F>
auto transform(Result<T> r, F&& f) {
  return and_then(std::move(r), [&f](auto&&... value) {
    using U = std::invoke_result_t<F, decltype(value)...>;
    if constexpr (std::is_void_v<U>) {
      std::forward<F>(f)(std::forward<decltype(value)>(value)...);
      return Result<void>{};
    } else {
      return Result<U>(std::forward<F>(f)(std::forward<decltype(value)>(value)...));
    }
  });
}

}  // namespace lomir
