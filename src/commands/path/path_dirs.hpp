#pragma once
// Base directories of the `path` command group: the user's folders, the
// application's folders under the XDG base directories, and the resource
// folder next to the executable. The process facts are reached through an
// Environment so tests can supply their own.
#include <array>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lomir::commands::path {

inline constexpr std::string_view kUnknownPath = "unknown path";

struct Environment {
  // A variable's value; nullopt when unset.
  std::function<std::optional<std::string>(const char*)> getenv;
  // The current user's home folder from the user database.
  std::function<std::optional<std::string>()> home_from_user_db;
  // The executable's checked, canonical path (see verify_executable_path).
  std::function<std::optional<std::string>()> executable_path;

  // The real process: its environment, getpwuid_r, and /proc/self/exe
  // verified once per process (concurrent first callers wait for it).
  static Environment system();
};

// Where a base directory starts.
enum class Base : std::uint8_t { user_dir, cache, config, data, resources, temp, home, runtime };

struct Folder {
  Base base;
  bool with_identifier = false;        // the application identifier follows the base
  std::string_view tail = {};          // then this, when not empty
  std::string_view xdg_key = {};       // for user_dir: the XDG_<key>_DIR name
  std::string_view default_name = {};  // for user_dir: the name under home
};

inline constexpr std::uint16_t kFirstDirectory = 1;
inline constexpr std::uint16_t kLastDirectory = 23;

// The base directory codes 1 to 23, in order.
inline constexpr std::array<Folder, kLastDirectory> kFolders = {{
    /* 1 */ {Base::user_dir, false, {}, "MUSIC", "Music"},
    /* 2 */ {Base::cache},
    /* 3 */ {Base::config},
    /* 4 */ {Base::data},
    /* 5 */ {Base::data},
    /* 6 */ {Base::user_dir, false, {}, "DOCUMENTS", "Documents"},
    /* 7 */ {Base::user_dir, false, {}, "DOWNLOAD", "Downloads"},
    /* 8 */ {Base::user_dir, false, {}, "PICTURES", "Pictures"},
    /* 9 */ {Base::user_dir, false, {}, "PUBLICSHARE", "Public"},
    /* 10 */ {Base::user_dir, false, {}, "VIDEOS", "Videos"},
    /* 11 */ {Base::resources},
    /* 12 */ {Base::temp},
    /* 13 */ {Base::config, true},
    /* 14 */ {Base::data, true},
    /* 15 */ {Base::data, true},
    /* 16 */ {Base::cache, true},
    /* 17 */ {Base::data, true, "logs"},
    /* 18 */ {Base::user_dir, false, {}, "DESKTOP", "Desktop"},
    /* 19 */ {Base::home, false, ".local/bin"},
    /* 20 */ {Base::data, false, "fonts"},
    /* 21 */ {Base::home},
    /* 22 */ {Base::runtime},
    /* 23 */ {Base::user_dir, false, {}, "TEMPLATES", "Templates"},
}};

// The inner text for a code outside 1 to 23:
// "invalid value: {n}, expected one of: 1, 2, ..., 23".
std::string invalid_directory_text(std::string_view number);

// Reads the `directory` argument: an integer in 1 to 23. Another number gets
// invalid_directory_text; a non-number the type-mismatch text.
Result<std::uint16_t> read_directory_code(const boost::json::value& v);

// HOME when set and not empty, else the user database's entry.
std::optional<std::string> home_dir(const Environment& env);
// The XDG base directory in `variable` when set and absolute, else home + fallback.
std::optional<std::string> xdg_base_dir(const Environment& env, const char* variable,
                                        std::string_view fallback);

// The value of XDG_<key>_DIR in the text of a user-dirs.dirs file: a quoted
// "$HOME/..." (expanded with `home`) or an absolute path; the last valid
// assignment wins.
std::optional<std::string> parse_user_dirs(std::string_view text, std::string_view key,
                                           std::string_view home);
// The configured user folder for `key`, else home + `default_name`.
std::optional<std::string> user_dir(const Environment& env, std::string_view key,
                                    std::string_view default_name);

// Refuses `reported` when it or any ancestor is a symbolic link; otherwise
// its canonical form (nullopt when that cannot be made).
std::optional<std::string> verify_executable_path(std::string_view reported);
// The user database's home folder (getpwuid_r with the recommended buffer).
std::optional<std::string> home_from_user_database();

// A development build (CMakeCache.txt beside the executable or one folder up)
// uses the executable's folder; an installed one <folder>/../share/lomir.
std::optional<std::string> resource_dir(const Environment& env);

// The folder for a code in 1 to 23; nullopt when unavailable.
std::optional<std::string> base_directory(std::uint16_t code, std::string_view identifier,
                                          const Environment& env);

// The folder for `code` with `path` appended: by the append rule, except for
// the resource folder, where the path is rewritten so it cannot leave it.
// Fails with "unknown path" when the folder is unavailable.
Result<std::string> resolve_directory(std::uint16_t code, std::optional<std::string_view> path,
                                      std::string_view identifier, const Environment& env);

}  // namespace lomir::commands::path
