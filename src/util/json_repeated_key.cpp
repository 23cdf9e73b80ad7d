#include "util/json_repeated_key.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <set>
#include <vector>

#include "util/json_handler.hpp"

namespace lomir::json {
namespace {

// Remembers the keys of each open object and stops at the first one seen
// twice in the same object.
struct RepeatedKeyFinder : PassThroughHandler {
  std::vector<std::set<std::string, std::less<>>> open;
  std::string key;
  std::optional<RepeatedKey> found;

  bool on_object_begin(ec&) {
    open.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, ec&) {
    open.pop_back();
    return true;
  }
  bool on_key_part(sv part, std::size_t, ec&) {
    key.append(part.data(), part.size());
    return true;
  }
  bool on_key(sv part, std::size_t, ec& error) {
    key.append(part.data(), part.size());
    auto [it, fresh] = open.back().insert(std::move(key));
    key.clear();
    if (fresh) return true;
    found = RepeatedKey{*it, open.size()};
    error = boost::json::error::syntax;  // ends the walk; `found` says why
    return false;
  }
};

}  // namespace

std::optional<RepeatedKey> first_repeated_key(std::string_view text) {
  boost::json::basic_parser<RepeatedKeyFinder> parser{boost::json::parse_options{}};
  boost::system::error_code error;
  parser.write_some(false, text.data(), text.size(), error);
  return std::move(parser.handler().found);
}

}  // namespace lomir::json
