#pragma once
// The first key that one object of a JSON text holds twice. A parsed value
// no longer shows it: the parser keeps one of the two.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lomir::json {

struct RepeatedKey {
  std::string key;
  std::size_t depth = 0;  // of the object holding it: 1 is an object no other object holds
};

// `text` must be one valid JSON value.
std::optional<RepeatedKey> first_repeated_key(std::string_view text);

}  // namespace lomir::json
