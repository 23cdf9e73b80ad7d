#pragma once
// Scheme requests written as text, the form the fuzz corpora keep them in:
// method, URI, `Name: value` header lines, an empty line, then the body.
#include <string_view>

#include "platform/platform.hpp"

namespace lomir::fuzz {

platform::SchemeRequest scheme_request_from_text(std::string_view text);

}  // namespace lomir::fuzz
