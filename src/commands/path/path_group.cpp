/*
 * Builds the `path` command table. The argument structs list name and reader pairs in `fields`;
 * with_args ties such a struct to a handler, so the handlers hold little more than the call into
 * path:: and the wrapping of its result. text_answer turns that result into a JSON string answer
 * or passes the error on.
 */
#include "commands/path/path_group.hpp"

#include <string>
#include <vector>

#include "bridge/arguments.hpp"
#include "bridge/page_scripts.hpp"
#include "commands/embedded_scripts.hpp"
#include "commands/path/path_dirs.hpp"
#include "commands/path/path_ops.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {

using bridge::Answer;
using bridge::arg;
using bridge::Invocation;
using bridge::with_args;

Result<std::vector<std::string>> as_string_list(const boost::json::value& v) {
  return json::as_list(v, json::as_string);
}

// An error passes through unchanged; a text becomes a JSON string.
Result<Answer> text_answer(Result<std::string> text) {
  if (!text) return std::unexpected(text.error());
  return Answer(boost::json::value(boost::json::string(*text)));
}

struct PathArgs {
  std::string path;
  static constexpr auto fields = std::tuple{arg<&PathArgs::path>("path", json::as_string)};
};

struct PathListArgs {
  std::vector<std::string> paths;
  static constexpr auto fields = std::tuple{arg<&PathListArgs::paths>("paths", as_string_list)};
};

// The reader limits `directory` to 1 to 23. A nullopt `path` leaves the folder as it is, while an
// empty one makes it end with "/", except for the resource folder, which stays unchanged.
struct DirectoryArgs {
  std::uint16_t directory = 0;
  std::optional<std::string> path;
  static constexpr auto fields =
      std::tuple{arg<&DirectoryArgs::directory>("directory", path::read_directory_code),
                 arg<&DirectoryArgs::path>("path", json::as_string)};
};

// `ext` is matched as a plain suffix: "a.txt" with ".txt" gives "a", with "txt" it gives "a.".
struct BasenameArgs {
  std::string path;
  std::optional<std::string> ext;
  static constexpr auto fields = std::tuple{arg<&BasenameArgs::path>("path", json::as_string),
                                            arg<&BasenameArgs::ext>("ext", json::as_string)};
};

// The commands that take one `path` string and answer a string.
template <auto Op>
Result<Answer> on_path(Invocation&, const PathArgs& args) {
  return text_answer(Op(args.path));
}

// The commands that take a `paths` list and answer a string.
template <auto Op>
Result<Answer> on_paths(Invocation&, const PathListArgs& args) {
  return text_answer(Op(args.paths));
}

// Forwards used as the Op of on_path and on_paths; basename takes a second argument and so has its
// own handler.
Result<std::string> dirname_of(std::string_view p) { return path::dirname(p); }
Result<std::string> extname_of(std::string_view p) { return path::extname(p); }
Result<std::string> normalize_of(std::string_view p) { return path::normalize(p); }
Result<std::string> join_of(std::span<const std::string> p) { return path::join(p); }
Result<std::string> resolve_of(std::span<const std::string> p) { return path::resolve(p); }

// The environment is built per call, so changed variables are seen, while the executable path
// stays the one found first.
Result<Answer> on_resolve_directory(Invocation& i, const DirectoryArgs& args) {
  return text_answer(path::resolve_directory(args.directory, args.path, i.app().settings().identifier,
                                             path::Environment::system()));
}

Result<Answer> on_basename(Invocation&, const BasenameArgs& args) {
  return text_answer(path::basename(args.path, args.ext));
}

// Has no failure of its own once the arguments are read, and answers a boolean rather than a
// string.
Result<Answer> on_is_absolute(Invocation&, const PathArgs& args) {
  return Answer(boost::json::value(path::is_absolute(args.path)));
}

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_path_group() {
  auto group = std::make_shared<bridge::CommandTable>("path");
  // The host system's path constants.
  group->scripts([](const shell::App&, const std::string&) {
    return std::vector<std::string>{
        bridge::substitute(embedded::path_js, {{"PATH_SEP", bridge::json_string_literal("/")},
                                               {"PATH_DELIMITER", bridge::json_string_literal(":")}})};
  });
  using enum bridge::DefaultGrant;
  // `granted` is given with each entry, not once for the group.
  group->sync("resolve_directory", with_args<DirectoryArgs>(on_resolve_directory), granted)
      .sync("resolve", with_args<PathListArgs>(on_paths<resolve_of>), granted)
      .sync("normalize", with_args<PathArgs>(on_path<normalize_of>), granted)
      .sync("join", with_args<PathListArgs>(on_paths<join_of>), granted)
      .sync("dirname", with_args<PathArgs>(on_path<dirname_of>), granted)
      .sync("extname", with_args<PathArgs>(on_path<extname_of>), granted)
      .sync("basename", with_args<BasenameArgs>(on_basename), granted)
      .sync("is_absolute", with_args<PathArgs>(on_is_absolute), granted);
  return group;
}

}  // namespace lomir::commands
