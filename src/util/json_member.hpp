#pragma once
// Reads one member of a JSON object without building a tree, so a text can
// be judged by it before anything else of it is kept.
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lomir::json {

// What a top-level object's member `name` holds. As with a full parse, the
// last of duplicate members counts.
struct MemberString {
  bool present = false;              // the text is an object with that member
  std::optional<std::string> value;  // its value when that is a string
};

// Fails, as a full parse would, when `text` is not one JSON value; a text
// that is not an object has no member.
Result<MemberString> top_level_string(std::string_view text, std::string_view name);

}  // namespace lomir::json
