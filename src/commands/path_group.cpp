/*
 * Registers the `path` commands on a table whose handlers read their own arguments from the
 * Invocation. A handler returns at the first argument that fails to read, and calls the path::
 * function once its arguments are there; text_answer then wraps the string or forwards the error.
 * Nothing is kept between calls here.
 */
#include "commands/path_group.hpp"

#include <string>
#include <vector>

#include "bridge/invocation.hpp"
#include "commands/path_dirs.hpp"
#include "commands/path_ops.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {

using bridge::Answer;
using bridge::Invocation;

Result<std::vector<std::string>> as_string_list(const boost::json::value& v) {
  return json::as_list(v, json::as_string);
}

// Takes the Result whole, so handlers need no check of their own after the path:: call.
Result<Answer> text_answer(Result<std::string> text) {
  if (!text) return std::unexpected(text.error());
  return Answer(boost::json::value(boost::json::string(*text)));
}

// The commands that take one `path` string and answer a string.
template <auto Op>
Result<Answer> on_path(Invocation& i) {
  auto path = i.required("path", json::as_string);
  if (!path) return std::unexpected(path.error());
  return text_answer(Op(*path));
}

// The commands that take a `paths` list and answer a string.
template <auto Op>
Result<Answer> on_paths(Invocation& i) {
  auto paths = i.required("paths", as_string_list);
  if (!paths) return std::unexpected(paths.error());
  return text_answer(Op(*paths));
}

// on_path and on_paths take these as a template argument, and the values they pass convert to
// views that last for the call.
Result<std::string> dirname_of(std::string_view p) { return path::dirname(p); }
Result<std::string> extname_of(std::string_view p) { return path::extname(p); }
Result<std::string> normalize_of(std::string_view p) { return path::normalize(p); }
Result<std::string> join_of(std::span<const std::string> p) { return path::join(p); }
Result<std::string> resolve_of(std::span<const std::string> p) { return path::resolve(p); }

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_path_group() {
  auto group = std::make_shared<bridge::CommandTable>("path");
  group
      ->sync("resolve_directory",
             [](Invocation& i) -> Result<Answer> {
               // Read before `path`, so when both are wrong the caller gets the error for
               // `directory`.
               auto code = i.required("directory", path::read_directory_code);
               if (!code) return std::unexpected(code.error());
               auto tail = i.optional("path", json::as_string);
               if (!tail) return std::unexpected(tail.error());
               std::optional<std::string_view> appended;
               // `tail` has two layers: the Result tells whether reading worked, the optional
               // inside whether there is a value. `appended` only views that string, so `tail` has
               // to outlive the call below.
               if (*tail) appended = **tail;
               return text_answer(path::resolve_directory(*code, appended, i.app().settings().identifier,
                                                          path::Environment::system()));
             })
      .sync("resolve", on_paths<resolve_of>)
      .sync("normalize", on_path<normalize_of>)
      .sync("join", on_paths<join_of>)
      .sync("dirname", on_path<dirname_of>)
      .sync("extname", on_path<extname_of>)
      .sync("basename",
            [](Invocation& i) -> Result<Answer> {
              auto p = i.required("path", json::as_string);
              if (!p) return std::unexpected(p.error());
              auto ext = i.optional("ext", json::as_string);
              if (!ext) return std::unexpected(ext.error());
              std::optional<std::string_view> suffix;
              // A view into `ext`, cut off by path::basename when the name ends with it; without
              // one "a.txt" stays whole.
              if (*ext) suffix = **ext;
              return text_answer(path::basename(*p, suffix));
            })
      .sync("is_absolute", [](Invocation& i) -> Result<Answer> {
        auto p = i.required("path", json::as_string);
        if (!p) return std::unexpected(p.error());
        return Answer(boost::json::value(path::is_absolute(*p)));
      });
  return group;
}

}  // namespace lomir::commands
