#include "util/json_validate.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include "util/json.hpp"
#include "util/json_handler.hpp"
#include "util/json_runs.hpp"

namespace lomir::json {
namespace {
// Counts the arrays begun so far, to tell a '[' that opens one from a '['
// inside a string.
struct ArrayCounter : PassThroughHandler {
  std::size_t arrays = 0;
  bool on_array_begin(ec&) {
    ++arrays;
    return true;
  }
};
}  // namespace

Result<void> validate(std::string_view text) {
  boost::json::basic_parser<ArrayCounter> parser{boost::json::parse_options{}};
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
  return invalid_json(text);
}
}  // namespace lomir::json
