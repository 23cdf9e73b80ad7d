/*
 * Parses and writes JSON on top of Boost.JSON, with its own error positions, number format and
 * typed readers. parse() turns text into a value or an error naming line and column, and dump()
 * writes a value back without spaces. The as_ functions read a value as one C++ type and report a
 * mismatch through describe() and type_mismatch(), which share quote() and format_f64() for their
 * wording.
 */
#include "util/json.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace lomir::json {

Result<value> parse(std::string_view text) {
  boost::json::stream_parser parser;
  boost::system::error_code ec;
  // write_some accepts a text that stops early, so finish() is needed to report one cut short.
  // Stopping before the end without an error means a complete value was followed by something
  // else, which becomes extra_data.
  std::size_t consumed = parser.write_some(text.data(), text.size(), ec);
  if (!ec && consumed == text.size())
    parser.finish(ec);
  else if (!ec)
    ec = boost::json::error::extra_data;
  if (!ec) return parser.release();
  // Position of the failure: the first byte the parser did not accept.
  std::size_t at = std::min(consumed, text.size());
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  std::string what =
      ec == boost::json::error::incomplete ? std::string("EOF while parsing a value") : ec.message();
  // Columns count from 1 at the offending byte; at the end, the last byte.
  if (ec != boost::json::error::incomplete) ++column;
  return fail(fmt::format("{} at line {} column {}", what, line, column));
}

// Parses the text again just to obtain the message and position. Text that does parse gets the
// generic message, so the result is an error either way.
std::unexpected<Error> invalid_json(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  return fail("invalid JSON");
}

std::string format_f64(double d) {
  // JSON has no spelling for NaN or the infinities.
  if (!std::isfinite(d)) return "null";
  // Whole numbers keep a ".0" so they still read as floating point: 3.0 gives "3.0", where
  // to_chars would give "3". From 1e16 on, to_chars chooses the form.
  if (d == std::trunc(d) && std::fabs(d) < 1e16) return fmt::format("{:.1f}", d);
  char buf[32];
  // The shortest text that reads back as the same double takes at most 24 characters, so the
  // buffer suffices and `ec` needs no check.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, end);
}

// Appends to `out`, so nested values share one string. Doubles go through format_f64(), while
// strings and keys go to Boost for quoting and escaping. Recursion goes as deep as the value
// nests.
void dump_to(const value& v, std::string& out) {
  switch (v.kind()) {
    case boost::json::kind::null:
      out += "null";
      return;
    case boost::json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::int64:
      out += fmt::format("{}", v.get_int64());
      return;
    case boost::json::kind::uint64:
      out += fmt::format("{}", v.get_uint64());
      return;
    case boost::json::kind::double_:
      out += format_f64(v.get_double());
      return;
    case boost::json::kind::string:
      out += boost::json::serialize(v);
      return;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.get_array()) {
        if (!first) out += ',';
        first = false;
        dump_to(item, out);
      }
      out += ']';
      return;
    }
    case boost::json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& member : v.get_object()) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key in a value makes serialize() write it as a quoted, escaped string.
        out += boost::json::serialize(boost::json::value(member.key()));
        out += ':';
        dump_to(member.value(), out);
      }
      out += '}';
      return;
    }
  }
}

std::string dump(const value& v) {
  std::string out;
  dump_to(v, out);
  return out;
}

std::string quote(std::string_view text) {
  return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

// Names a value for an error message. Scalars show their content, while arrays and objects give
// only their kind, which keeps the message short. A double 1.0 reads as floating point `1.0`,
// distinct from integer `1`.
std::string describe(const value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return "null";
    case boost::json::kind::bool_:
      return fmt::format("boolean `{}`", v.get_bool());
    case boost::json::kind::int64:
      return fmt::format("integer `{}`", v.get_int64());
    case boost::json::kind::uint64:
      return fmt::format("integer `{}`", v.get_uint64());
    case boost::json::kind::double_:
      return fmt::format("floating point `{}`", format_f64(v.get_double()));
    case boost::json::kind::string:
      return fmt::format("string {}", quote(v.get_string()));
    case boost::json::kind::array:
      return "sequence";
    case boost::json::kind::object:
      return "map";
  }
  return "value";
}

// as_bool() on 3 gives "invalid type: integer `3`, expected a boolean".
Error type_mismatch(const value& v, std::string_view expected) {
  return Error{fmt::format("invalid type: {}, expected {}", describe(v), expected)};
}

namespace {
// Integers keep their sign and size apart so range errors can name them.
template <typename T>
Result<T> as_integer(const value& v, std::string_view name) {
  if (v.is_int64()) {
    std::int64_t n = v.get_int64();
    if constexpr (std::is_unsigned_v<T>) {
      // The sign is tested first, because -1 cast to unsigned would become a huge number. For u8,
      // 255 passes and 256 is refused.
      if (n < 0 || std::uint64_t(n) > std::numeric_limits<T>::max())
        return fail(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    } else {
      if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
        return fail(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    }
    return T(n);
  }
  if (v.is_uint64()) {
    std::uint64_t n = v.get_uint64();
    // The limit is cast to unsigned so that signed targets compare correctly too.
    if (n > std::uint64_t(std::numeric_limits<T>::max()))
      return fail(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    return T(n);
  }
  // Doubles end here even when whole: 3.0 is not accepted as an integer.
  return std::unexpected(type_mismatch(v, name));
}
}  // namespace

Result<bool> as_bool(const value& v) {
  if (v.is_bool()) return v.get_bool();
  return std::unexpected(type_mismatch(v, "a boolean"));
}
Result<std::uint8_t> as_u8(const value& v) { return as_integer<std::uint8_t>(v, "u8"); }
Result<std::uint32_t> as_u32(const value& v) { return as_integer<std::uint32_t>(v, "u32"); }
Result<std::int32_t> as_i32(const value& v) { return as_integer<std::int32_t>(v, "i32"); }
Result<std::uint64_t> as_u64(const value& v) { return as_integer<std::uint64_t>(v, "u64"); }
Result<std::int64_t> as_i64(const value& v) { return as_integer<std::int64_t>(v, "i64"); }

// Accepts integers as well, but those beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992.
Result<double> as_f64(const value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return double(v.get_int64());
  if (v.is_uint64()) return double(v.get_uint64());
  return std::unexpected(type_mismatch(v, "f64"));
}

Result<std::string> as_string(const value& v) {
  if (v.is_string()) return std::string(v.get_string());
  return std::unexpected(type_mismatch(v, "a string"));
}

}  // namespace lomir::json
