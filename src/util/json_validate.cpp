#include "util/json_validate.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include "util/json.hpp"
#include "util/json_runs.hpp"

namespace lomir::json {
namespace {
struct NullHandler {
  constexpr static std::size_t max_object_size = std::size_t(-1);
  constexpr static std::size_t max_array_size = std::size_t(-1);
  constexpr static std::size_t max_key_size = std::size_t(-1);
  constexpr static std::size_t max_string_size = std::size_t(-1);
  using ec = boost::system::error_code;
  std::size_t arrays = 0;  // arrays begun so far
  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }
  bool on_object_begin(ec&) { return true; }
  bool on_object_end(std::size_t, ec&) { return true; }
  bool on_array_begin(ec&) {
    ++arrays;
    return true;
  }
  bool on_array_end(std::size_t, ec&) { return true; }
  bool on_key_part(boost::json::string_view, std::size_t, ec&) { return true; }
  bool on_key(boost::json::string_view, std::size_t, ec&) { return true; }
  bool on_string_part(boost::json::string_view, std::size_t, ec&) { return true; }
  bool on_string(boost::json::string_view, std::size_t, ec&) { return true; }
  bool on_number_part(boost::json::string_view, ec&) { return true; }
  bool on_int64(std::int64_t, boost::json::string_view, ec&) { return true; }
  bool on_uint64(std::uint64_t, boost::json::string_view, ec&) { return true; }
  bool on_double(double, boost::json::string_view, ec&) { return true; }
  bool on_bool(bool, ec&) { return true; }
  bool on_null(ec&) { return true; }
  bool on_comment_part(boost::json::string_view, ec&) { return true; }
  bool on_comment(boost::json::string_view, ec&) { return true; }
};
}  // namespace

Result<void> validate(std::string_view text) {
  boost::json::basic_parser<NullHandler> parser{boost::json::parse_options{}};
  boost::system::error_code ec;
  const char* const base = text.data();
  const char* const end = base + text.size();
  std::size_t pos = 0;
  bool valid = true;
  // The parser gets the text in pieces that end at the '[' of a long integer
  // run; the run is then checked by hand and the parser resumes at its last
  // element, so it still sees how the array goes on.
  for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', open + 1)) {
    if (!starts_integer_run(text, open)) continue;
    const std::size_t arrays = parser.handler().arrays;
    const std::size_t piece = open + 1 - pos;
    if (parser.write_some(true, base + pos, piece, ec) != piece || ec) {
      valid = false;
      break;
    }
    pos = open + 1;
    if (parser.handler().arrays == arrays) continue;  // a '[' inside a string
    pos = std::size_t(skip_integer_run(base + pos, end) - base);
    open = pos - 1;
  }
  if (valid) {
    const std::size_t rest = text.size() - pos;
    valid = parser.write_some(false, base + pos, rest, ec) == rest && !ec;
  }
  if (valid) return {};
  // Only the rare failure pays for the positioned message.
  auto parsed = parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  return fail("invalid JSON");
}
}  // namespace lomir::json
