#pragma once
// Ordinary failures are values: Result<T> holds either the value or an Error
// whose message is the display text a page sees.
#include <expected>
#include <string>
#include <utility>

namespace lomir {

struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace lomir
