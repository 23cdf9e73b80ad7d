/*
 * Parses semver versions strictly and fills in the package facts from the settings.
 * `Version::parse` works from left to right on a view whose front the helpers consume, so the
 * order of the calls is the grammar, and the first failure ends the parse with its message.
 */
#include "config/package_info.hpp"

#include <charconv>
#include <fmt/format.h>

#include "util/fatal.hpp"

namespace lomir::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One numeric core part, consumed from the front of `s`.
Result<std::uint64_t> take_number(std::string_view& s, std::string_view what) {
  std::size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  if (n == 0) {
    if (s.empty()) return fail(fmt::format("unexpected end of input while parsing {}", what));
    return fail(fmt::format("unexpected character '{}' while parsing {}", s[0], what));
  }
  // A lone `0` is accepted, `01` is not.
  if (n > 1 && s[0] == '0') return fail(fmt::format("invalid leading zero in {}", what));
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + n, v);
  // The range holds digits only, so overflow is what can fail here, as with 18446744073709551616,
  // one above the maximum.
  if (ec != std::errc{} || ptr != s.data() + n)
    return fail(fmt::format("value of {} exceeds u64::MAX", what));
  s.remove_prefix(n);
  return v;
}

Result<void> expect_dot(std::string_view& s, std::string_view after) {
  if (s.empty()) return fail(fmt::format("unexpected end of input while parsing {}", after));
  if (s[0] != '.') return fail(fmt::format("unexpected character '{}' after {}", s[0], after));
  s.remove_prefix(1);
  return {};
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones in the
// pre-release part take no leading zero.
Result<void> check_identifiers(std::string_view s, std::string_view what, bool numeric_rule) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('.', start);
    std::string_view id = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    // Catches an empty text, a doubled dot as in `a..b`, and a dot at either end.
    if (id.empty()) return fail(fmt::format("empty identifier segment in {}", what));
    bool all_digits = true;
    for (char c : id) {
      if (!is_ident_char(c)) return fail(fmt::format("unexpected character '{}' while parsing {}", c, what));
      all_digits = all_digits && is_digit(c);
    }
    // The rule applies to identifiers made of digits alone: `01` is refused, while `0` and `0a`
    // pass. Build metadata comes with the rule off, so `001` is accepted there.
    if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0')
      return fail(fmt::format("invalid leading zero in {}", what));
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

}  // namespace

std::string Version::text() const {
  // The hyphen and plus are written only when their part is present, so the result parses back to
  // the same parts.
  std::string out = fmt::format("{}.{}.{}", major, minor, patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<Version> Version::parse(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  std::string_view s = text;
  Version v;
  auto major = take_number(s, "major version number");
  if (!major) return std::unexpected(major.error());
  if (auto ok = expect_dot(s, "major version number"); !ok) return std::unexpected(ok.error());
  auto minor = take_number(s, "minor version number");
  if (!minor) return std::unexpected(minor.error());
  if (auto ok = expect_dot(s, "minor version number"); !ok) return std::unexpected(ok.error());
  auto patch = take_number(s, "patch version number");
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;

  std::string_view build;
  // Build metadata is cut off first because it may contain hyphens itself: `1.2.3-rc.1+b-7` gives
  // `rc.1` and `b-7`.
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    build = s.substr(plus + 1);
    s = s.substr(0, plus);
    if (auto ok = check_identifiers(build, "build metadata", false); !ok) return std::unexpected(ok.error());
  }
  if (!s.empty()) {
    if (s[0] != '-') return fail(fmt::format("unexpected character '{}' after patch version number", s[0]));
    s.remove_prefix(1);
    if (auto ok = check_identifiers(s, "pre-release identifier", true); !ok)
      return std::unexpected(ok.error());
    v.pre = std::string(s);
  }
  v.build = std::string(build);
  return v;
}

PackageInfo make_package_info(const Settings& settings) {
  PackageInfo info;
  info.short_name = "app";
  info.name = settings.product_name.value_or(info.short_name);
  // The view borrows from `settings` or from the built-in constant, so nothing is copied before
  // parsing.
  std::string_view text = settings.version ? std::string_view(*settings.version) : product_version;
  auto version = Version::parse(text);
  if (!version) fatal(fmt::format("invalid package version `{}`: {}", text, version.error().message));
  info.version = std::move(*version);
  info.authors = "you";
  info.description = std::string(package_description);
  return info;
}

}  // namespace lomir::config
