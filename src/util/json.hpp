#pragma once
// JSON on Boost.JSON, with the texts pages see when a value is malformed or
// of the wrong type ("invalid type: string \"x\", expected u32").
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace lomir::json {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Parses one JSON text; failures read "<what went wrong> at line L column C".
Result<value> parse(std::string_view text);

// The failure for a text a reader without a tree found not to be one JSON
// value, worded as parse() words it: only the rare failure pays for the
// positioned message.
std::unexpected<Error> invalid_json(std::string_view text);

// Compact JSON text of a value. Floating-point numbers read as a page
// expects them: `2.0`, `1.5`, `1e300`.
std::string dump(const value& v);
void dump_to(const value& v, std::string& out);
std::string format_f64(double d);

// A JSON string literal for `text` (quotes and escapes included).
std::string quote(std::string_view text);

// Describes a value for mismatch texts: `string "x"`, `integer `5``, `map` ...
std::string describe(const value& v);

// "invalid type: <describe(v)>, expected <expected>"
Error type_mismatch(const value& v, std::string_view expected);

// Typed readers. Each fails with a mismatch text naming what it expected.
Result<bool> as_bool(const value& v);
Result<std::uint32_t> as_u32(const value& v);
Result<std::int32_t> as_i32(const value& v);
Result<std::uint64_t> as_u64(const value& v);
Result<std::int64_t> as_i64(const value& v);
Result<double> as_f64(const value& v);
Result<std::string> as_string(const value& v);
Result<std::uint8_t> as_u8(const value& v);

// An array whose every element `read` accepts; the first refusal is the answer.
template <typename Read>
auto as_list(const value& v, Read read)
    -> Result<std::vector<typename decltype(read(std::declval<const value&>()))::value_type>> {
  using T = typename decltype(read(std::declval<const value&>()))::value_type;
  if (!v.is_array()) return std::unexpected(type_mismatch(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.get_array().size());
  for (const auto& element : v.get_array()) {
    auto item = read(element);
    if (!item) return std::unexpected(item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace lomir::json
