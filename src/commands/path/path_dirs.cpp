/*
 * Turns a numeric directory code into a folder path and joins an optional caller path onto it.
 * resolve_directory checks the code, base_directory finds its row in kFolders and picks a source
 * by the row's Base, then appends the identifier and tail the row asks for. Variables, the user
 * database and the executable path are reached through the Environment passed in, while
 * user-dirs.dirs and the resource folder are read from the file system directly. An unavailable
 * folder travels up as nullopt and becomes an error text in resolve_directory.
 */
#include "commands/path/path_dirs.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "commands/path/path_ops.hpp"
#include "util/json.hpp"

namespace lomir::commands::path {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_var(const Environment& env, const char* name) {
  if (!env.getenv) return std::nullopt;
  return env.getenv(name);
}

// Strips "\r" too, so a file with CRLF line ends parses the same; a line of blanks gives an empty
// view.
std::string_view trim_blanks(std::string_view s) {
  constexpr std::string_view blanks = " \t\r";
  std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// Shell-style backslash escapes as the user-dirs file may hold them.
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_file(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::optional<std::string> reported_executable_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.string();
}

}  // namespace

Environment Environment::system() {
  Environment env;
  env.getenv = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  env.home_from_user_db = &home_from_user_database;
  env.executable_path = []() -> std::optional<std::string> {
    // The static is set on the first call and keeps a failure as well: once nullopt, later calls
    // return nullopt without another check.
    static const std::optional<std::string> exe = [] {
      std::optional<std::string> reported = reported_executable_path();
      return reported ? verify_executable_path(*reported) : std::nullopt;
    }();
    return exe;
  };
  return env;
}

std::string invalid_directory_text(std::string_view number) {
  std::string text = fmt::format("invalid value: {}, expected one of: ", number);
  for (std::uint16_t code = kFirstDirectory; code <= kLastDirectory; ++code) {
    if (code != kFirstDirectory) text += ", ";
    text += std::to_string(code);
  }
  return text;
}

Result<std::uint16_t> read_directory_code(const boost::json::value& v) {
  // Tested on the full 64-bit value before the cast, since 65537 narrowed to 16 bits would become
  // 1, a listed code.
  auto in_range = [](auto n) { return n >= kFirstDirectory && n <= kLastDirectory; };
  if (v.is_int64()) {
    std::int64_t n = v.get_int64();
    if (in_range(n)) return static_cast<std::uint16_t>(n);
    return fail(invalid_directory_text(std::to_string(n)));
  }
  if (v.is_uint64()) {
    std::uint64_t n = v.get_uint64();
    if (in_range(n)) return static_cast<std::uint16_t>(n);
    return fail(invalid_directory_text(std::to_string(n)));
  }
  if (v.is_double()) {
    // A fraction is never a code; keep it recognisable as one in the text.
    std::string text = fmt::format("{}", v.get_double());
    // 5.0 may format as "5", which would read like a listed code, so it becomes "5.0". Text such
    // as "1e+20", "nan" or "inf" already holds one of the marks.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return fail(invalid_directory_text(text));
  }
  return std::unexpected(json::type_mismatch(v, "u16"));
}

std::optional<std::string> home_from_user_database() {
  long recommended = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(recommended > 0 ? std::size_t(recommended) : 512);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 with `found` null means the user has no entry. The strings of `entry` point into
  // `buffer`, so the home folder is copied out before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!entry.pw_dir || entry.pw_dir[0] == '\0') return std::nullopt;
  return std::string(entry.pw_dir);
}

std::optional<std::string> home_dir(const Environment& env) {
  std::optional<std::string> home = env_var(env, "HOME");
  if (home && !home->empty()) return home;
  if (!env.home_from_user_db) return std::nullopt;
  return env.home_from_user_db();
}

std::optional<std::string> xdg_base_dir(const Environment& env, const char* variable,
                                        std::string_view fallback) {
  std::optional<std::string> dir = env_var(env, variable);
  // A relative value is ignored: XDG_CACHE_HOME=cache with home /home/u gives /home/u/.cache.
  if (dir && dir->starts_with('/')) return dir;
  std::optional<std::string> home = home_dir(env);
  if (!home) return std::nullopt;
  append(*home, fallback);
  return home;
}

std::optional<std::string> parse_user_dirs(std::string_view text, std::string_view key,
                                           std::string_view home) {
  const std::string wanted = fmt::format("XDG_{}_DIR", key);
  constexpr std::string_view kHome = "$HOME";
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = trim_blanks(text.substr(0, newline));
    // Consumes the line before any `continue`; the last line may lack a newline, and then the rest
    // is dropped so the loop ends.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim_blanks(line.substr(0, eq)) != wanted) continue;
    std::string_view value = trim_blanks(line.substr(eq + 1));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // $HOME must be a whole component: "$HOMEX/a" matches neither branch and leaves `found` as it
    // was. The slashes after it are removed because append would let an absolute tail replace the
    // home folder.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      std::string_view rest = value.substr(kHome.size());
      while (rest.starts_with('/')) rest.remove_prefix(1);
      std::string dir(home);
      if (!rest.empty()) append(dir, unescape(rest));
      found = std::move(dir);
    } else if (value.starts_with('/')) {
      found = unescape(value);
    }
  }
  return found;
}

std::optional<std::string> user_dir(const Environment& env, std::string_view key,
                                    std::string_view default_name) {
  // Home is needed both to expand $HOME and for the default, so without one even an absolute entry
  // in the file is not consulted.
  std::optional<std::string> home = home_dir(env);
  if (!home) return std::nullopt;
  if (std::optional<std::string> config = xdg_base_dir(env, "XDG_CONFIG_HOME", ".config")) {
    if (std::optional<std::string> text = read_file(fs::path(*config) / "user-dirs.dirs")) {
      if (std::optional<std::string> dir = parse_user_dirs(*text, key, *home)) return dir;
    }
  }
  append(*home, default_name);
  return home;
}

std::optional<std::string> verify_executable_path(std::string_view reported) {
  if (reported.empty()) return std::nullopt;
  const fs::path exe(reported);
  // Walks up from the executable: /opt/app/bin, /opt/app, /opt, /. The root is its own parent and
  // a relative path ends in an empty one; both stop the loop. canonical would resolve links
  // silently, so it runs after the walk.
  for (fs::path p = exe;;) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(p, ec);
    if (ec || fs::is_symlink(status)) return std::nullopt;
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) break;
    p = std::move(parent);
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(exe, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

std::optional<std::string> resource_dir(const Environment& env) {
  if (!env.executable_path) return std::nullopt;
  std::optional<std::string> exe = env.executable_path();
  if (!exe) return std::nullopt;
  const fs::path folder = fs::path(*exe).parent_path();
  if (has_file(folder / "CMakeCache.txt") || has_file(folder.parent_path() / "CMakeCache.txt"))
    return folder.string();
  std::error_code ec;
  // /usr/bin/app gives /usr/share/lomir. canonical fails when the folder does not exist, which is
  // reported as nullopt.
  fs::path installed = fs::canonical(folder / ".." / "share" / "lomir", ec);
  if (ec) return std::nullopt;
  return installed.string();
}

std::optional<std::string> base_directory(std::uint16_t code, std::string_view identifier,
                                          const Environment& env) {
  if (code < kFirstDirectory || code > kLastDirectory) return std::nullopt;
  const Folder& folder = kFolders[code - kFirstDirectory];
  std::optional<std::string> dir;
  switch (folder.base) {
    case Base::user_dir:
      dir = user_dir(env, folder.xdg_key, folder.default_name);
      break;
    case Base::cache:
      dir = xdg_base_dir(env, "XDG_CACHE_HOME", ".cache");
      break;
    case Base::config:
      dir = xdg_base_dir(env, "XDG_CONFIG_HOME", ".config");
      break;
    case Base::data:
      dir = xdg_base_dir(env, "XDG_DATA_HOME", ".local/share");
      break;
    case Base::resources:
      dir = resource_dir(env);
      break;
    case Base::temp:
      dir = env_var(env, "TMPDIR");
      if (!dir || dir->empty()) dir = "/tmp";
      break;
    case Base::home:
      dir = home_dir(env);
      break;
    case Base::runtime:
      dir = env_var(env, "XDG_RUNTIME_DIR");
      // This source has no fallback: an unset or relative value leaves the folder unavailable.
      if (dir && !dir->starts_with('/')) dir.reset();
      break;
  }
  if (!dir) return std::nullopt;
  // The order matters: code 17 with identifier `app` and home /home/u gives
  // /home/u/.local/share/app/logs when XDG_DATA_HOME is unset. An empty identifier drops that
  // level.
  if (folder.with_identifier && !identifier.empty()) append(*dir, identifier);
  if (!folder.tail.empty()) append(*dir, folder.tail);
  return dir;
}

Result<std::string> resolve_directory(std::uint16_t code, std::optional<std::string_view> path,
                                      std::string_view identifier, const Environment& env) {
  // Checked here as well as in base_directory so that a bad code gets its own text instead of
  // "unknown path", and so the kFolders lookup below stays in bounds.
  if (code < kFirstDirectory || code > kLastDirectory)
    return fail(invalid_directory_text(std::to_string(code)));
  std::optional<std::string> dir = base_directory(code, identifier, env);
  if (!dir) return fail(std::string(kUnknownPath));
  if (path) {
    if (kFolders[code - kFirstDirectory].base == Base::resources) {
      // Rewritten so neither a root nor ".." can leave the resource folder.
      for (const Component& c : components(*path)) {
        // "/../a" becomes _root_/_up_/a below the resource folder. A ".." is not collapsed against
        // the name before it: "a/../b" gives a/_up_/b.
        switch (c.kind) {
          case Component::Kind::root:
            append(*dir, "_root_");
            break;
          case Component::Kind::parent:
            append(*dir, "_up_");
            break;
          case Component::Kind::current:
            break;
          case Component::Kind::normal:
            append(*dir, c.text);
            break;
        }
      }
    } else {
      append(*dir, *path);
    }
  }
  // Variables, the user database and folder names may hold bytes that are not UTF-8, so the whole
  // result is checked, not just `path`.
  return checked(std::move(*dir));
}

}  // namespace lomir::commands::path
