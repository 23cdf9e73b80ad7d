#pragma once
// Checks that a text is one JSON value without building a tree, so a large
// body can be read later by a reader that knows what it wants.
#include <string_view>

#include "util/result.hpp"

namespace lomir::json {
Result<void> validate(std::string_view text);
}
