/*
 * Runs Boost.JSON's event parser over a text and keeps at most one string from it. A matching key
 * at depth 1 arms `at_member`, and the next value event disarms it: a string is collected into
 * `found`, while another kind of value only marks the member as present. `found` is handed out
 * only after the whole text has parsed without error.
 */
#include "util/json_member.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include "util/json.hpp"
#include "util/json_handler.hpp"

namespace lomir::json {
namespace {

// Follows the depth and keeps the string of the wanted top-level member;
// everything else only passes through.
struct MemberHandler : PassThroughHandler {
  std::string_view name;
  std::size_t depth = 0;  // open objects and arrays
  bool top_object = false;
  std::string key;         // the current top-level key, as read so far
  bool at_member = false;  // the next value is the wanted member's
  bool in_member = false;  // the member's string is being read
  MemberString found;

  void value_seen() {
    if (!at_member) return;
    at_member = false;
    found.present = true;
    // Drops the string of an earlier duplicate: {"a":"x","a":1} ends as present with no value.
    found.value.reset();
  }
  bool on_object_begin(ec&) {
    if (depth == 0) top_object = true;
    value_seen();
    ++depth;
    return true;
  }
  bool on_object_end(std::size_t, ec&) {
    --depth;
    return true;
  }
  bool on_array_begin(ec&) {
    value_seen();
    ++depth;
    return true;
  }
  bool on_array_end(std::size_t, ec&) {
    --depth;
    return true;
  }
  bool on_key_part(sv part, std::size_t, ec&) {
    if (depth == 1 && top_object) key.append(part.data(), part.size());
    return true;
  }
  bool on_key(sv part, std::size_t, ec&) {
    if (depth != 1 || !top_object) return true;
    key.append(part.data(), part.size());
    // Keys may arrive in parts, so the comparison waits for the last one.
    at_member = key == name;
    key.clear();
    return true;
  }
  bool on_string_part(sv part, std::size_t, ec&) {
    if (at_member) {
      at_member = false;
      in_member = true;
      found.present = true;
      found.value.emplace();
    }
    if (in_member) found.value->append(part.data(), part.size());
    return true;
  }
  bool on_string(sv part, std::size_t size, ec& e) {
    // The last part may be the only one, so even "" gets a value here.
    on_string_part(part, size, e);
    in_member = false;
    return true;
  }
  bool on_int64(std::int64_t, sv, ec&) { return scalar(); }
  bool on_uint64(std::uint64_t, sv, ec&) { return scalar(); }
  bool on_double(double, sv, ec&) { return scalar(); }
  bool on_bool(bool, ec&) { return scalar(); }
  bool on_null(ec&) { return scalar(); }
  bool scalar() {
    value_seen();
    return true;
  }
};

}  // namespace

Result<MemberString> top_level_string(std::string_view text, std::string_view name) {
  boost::json::basic_parser<MemberHandler> parser{boost::json::parse_options{}};
  parser.handler().name = name;
  boost::system::error_code ec;
  // `false` says that no more text follows, so a cut-off value is an error. A count short of the
  // size means something other than whitespace follows the value.
  if (parser.write_some(false, text.data(), text.size(), ec) == text.size() && !ec)
    return std::move(parser.handler().found);
  return invalid_json(text);
}

}  // namespace lomir::json
