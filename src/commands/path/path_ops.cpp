#include "commands/path/path_ops.hpp"

#include <filesystem>
#include <system_error>

#include "util/utf8.hpp"

namespace lomir::commands::path {

namespace {

bool ends_with_separator(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Drops the last component of a normalised result: "/a" -> "/", "a/b" -> "a",
// "a" -> "". The root and the empty result stay as they are. Results built
// below never hold "//" nor end with "/" unless they are "/".
void pop(std::string& result) {
  if (result.empty() || result == "/") return;
  std::size_t slash = result.rfind('/');
  if (slash == std::string::npos)
    result.clear();
  else if (slash == 0)
    result.resize(1);
  else
    result.resize(slash);
}

// Text normalisation; never makes a path absolute. An ordinary component is
// put after a "/" unless the result is empty or already ends with "/" or "\";
// `by_append_rule` adds it by the append rule instead (resolve's walk).
std::string normalize_walk(std::string_view path, bool by_append_rule) {
  std::string result;
  for (const Component& c : components(path)) {
    switch (c.kind) {
      case Component::Kind::root:
        result = "/";
        break;
      case Component::Kind::current:
        break;
      case Component::Kind::parent:
        pop(result);
        break;
      case Component::Kind::normal:
        if (by_append_rule) {
          append(result, c.text);
        } else {
          if (!result.empty() && !ends_with_separator(result)) result += '/';
          result += c.text;
        }
        break;
    }
  }
  return result;
}

std::optional<std::string_view> file_name(std::string_view path) {
  std::vector<Component> parts = components(path);
  if (parts.empty() || parts.back().kind != Component::Kind::normal) return std::nullopt;
  return parts.back().text;
}

}  // namespace

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::string_view body = path;
  if (path.starts_with('/')) {
    out.push_back({Component::Kind::root, path.substr(0, 1)});
    body.remove_prefix(1);
  } else if (path == "." || path.starts_with("./")) {
    out.push_back({Component::Kind::current, path.substr(0, 1)});
    body.remove_prefix(1);
  }
  while (!body.empty()) {
    std::size_t slash = body.find('/');
    std::string_view part = body.substr(0, slash);
    body.remove_prefix(slash == std::string_view::npos ? body.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    out.push_back({part == ".." ? Component::Kind::parent : Component::Kind::normal, part});
  }
  return out;
}

void append(std::string& base, std::string_view tail) {
  if (tail.starts_with('/')) {
    base.assign(tail);
    return;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  base += tail;
}

Result<std::string> checked(std::string text) {
  if (!utf8::is_valid(text)) return fail(std::string(kInvalidUtf8));
  return text;
}

Result<std::string> normalize(std::string_view path) {
  std::string p = normalize_walk(path, false);
  if (p.empty() && path == "..") return std::string("..");
  if (p.empty() && path == ".") return std::string(".");
  if (ends_with_separator(path)) p += '/';
  return checked(std::move(p));
}

Result<std::string> join(std::span<const std::string> paths) {
  // Plain concatenation, so a later absolute element merges into the path
  // instead of restarting it.
  std::string joined;
  for (const std::string& element : paths) {
    if (element.empty()) continue;
    joined += element;
    if (!ends_with_separator(element)) joined += '/';
  }
  std::string p = normalize_walk(joined, false);
  if (p.empty()) return std::string(".");
  return checked(std::move(p));
}

Result<std::string> current_dir() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return fail("failed to read current dir: " + ec.message());
  return cwd.string();
}

Result<std::string> resolve_in(std::string_view current_dir, std::span<const std::string> paths) {
  std::string p(current_dir);
  for (const std::string& element : paths) append(p, element);
  return checked(normalize_walk(p, true));
}

Result<std::string> resolve(std::span<const std::string> paths) {
  Result<std::string> cwd = current_dir();
  if (!cwd) return cwd;
  return resolve_in(*cwd, paths);
}

Result<std::string> dirname(std::string_view path) {
  std::vector<Component> parts = components(path);
  if (parts.empty() || parts.back().kind == Component::Kind::root) return fail(std::string(kNoParent));
  if (parts.size() == 1) return std::string();
  // Everything up to the end of the component before the last one, so
  // separators and "." parts in between are dropped too.
  const std::string_view& before = parts[parts.size() - 2].text;
  std::size_t end = std::size_t(before.data() - path.data()) + before.size();
  return checked(std::string(path.substr(0, end)));
}

Result<std::string> extname(std::string_view path) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return fail(std::string(kNoExtension));
  std::size_t dot = name->rfind('.');
  // A name whose only "." is its first character (".profile") has none.
  if (dot == std::string_view::npos || dot == 0) return fail(std::string(kNoExtension));
  return checked(std::string(name->substr(dot + 1)));
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return fail(std::string(kNoBasename));
  if (ext && name->ends_with(*ext)) name->remove_suffix(ext->size());
  return checked(std::string(*name));
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

}  // namespace lomir::commands::path
