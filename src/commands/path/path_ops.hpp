#pragma once
// Pure text operations on paths for the `path` command group. Nothing here
// touches the file system; only `resolve` reads the current directory.
// The separator is "/"; a trailing "\" also counts as a separator where a
// function checks how a path ends.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace lomir::commands::path {

inline constexpr std::string_view kInvalidUtf8 = "path contains invalid UTF-8 characters";
inline constexpr std::string_view kNoParent = "path does not have a parent";
inline constexpr std::string_view kNoExtension = "path does not have an extension";
inline constexpr std::string_view kNoBasename = "path does not have a basename";

// One component of a path; `text` views into the path it came from.
struct Component {
  enum class Kind { root, current, parent, normal };
  Kind kind;
  std::string_view text;
  bool operator==(const Component&) const = default;
};

// Components in order: a leading "/" is the root, a leading "." (alone or
// before "/") the current folder, ".." a parent; empty parts and every later
// "." are skipped.
std::vector<Component> components(std::string_view path);

// The append rule: an absolute `tail` replaces `base`; otherwise one "/" is
// put between them unless `base` is empty or already ends with "/" (so an
// empty tail leaves a trailing "/").
void append(std::string& base, std::string_view tail);

// `text`, or the invalid-UTF-8 error.
Result<std::string> checked(std::string text);

Result<std::string> normalize(std::string_view path);
Result<std::string> join(std::span<const std::string> paths);
// Against the process's current directory.
Result<std::string> resolve(std::span<const std::string> paths);
// Against `current_dir`, for callers that already hold it.
Result<std::string> resolve_in(std::string_view current_dir, std::span<const std::string> paths);
// The current directory, or "failed to read current dir: <system text>".
Result<std::string> current_dir();
Result<std::string> dirname(std::string_view path);
Result<std::string> extname(std::string_view path);
Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
bool is_absolute(std::string_view path);

}  // namespace lomir::commands::path
