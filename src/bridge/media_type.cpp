/*
 * Parses a media type by moving one index through the text. Each helper reads from the index and
 * leaves it just past what it took, while `parse` checks the separators in between. The first
 * mismatch ends the parse with nothing, so a half-read media type is never returned.
 */
#include "bridge/media_type.hpp"

#include <cctype>

namespace lomir::bridge {
namespace {
bool is_token_char(char c) {
  // The cast matters because `isalnum` is undefined for negative `char` values, which non-ASCII
  // bytes can be.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void skip_spaces(std::string_view text, std::size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}

std::optional<std::string> read_token(std::string_view text, std::size_t& i) {
  std::size_t start = i;
  while (i < text.size() && is_token_char(text[i])) ++i;
  // An empty run is no token, which is what makes `/plain` and `text/` fail.
  if (i == start) return std::nullopt;
  return std::string(text.substr(start, i - start));
}

// Expects the index on the opening quote and leaves it past the closing one. A backslash takes the
// next character literally, so `"a\"b"` reads as `a"b`; text that ends before the closing quote
// gives nothing.
std::optional<std::string> read_quoted(std::string_view text, std::size_t& i) {
  std::string out;
  ++i;  // opening quote
  while (i < text.size()) {
    char c = text[i++];
    if (c == '"') return out;
    if (c == '\\') {
      if (i >= text.size()) return std::nullopt;
      c = text[i++];
    }
    out.push_back(c);
  }
  return std::nullopt;
}
}  // namespace

std::optional<MediaType> MediaType::parse(std::string_view text) {
  std::size_t i = 0;
  skip_spaces(text, i);
  auto type = read_token(text, i);
  if (!type || i >= text.size() || text[i] != '/') return std::nullopt;
  ++i;
  auto subtype = read_token(text, i);
  if (!subtype) return std::nullopt;
  MediaType media{lower(*type), lower(*subtype), {}};
  skip_spaces(text, i);
  while (i < text.size()) {
    // Anything but a parameter is refused here, as in `text/plain x`; a trailing `;` fails a
    // little later, for want of a name.
    if (text[i] != ';') return std::nullopt;
    ++i;
    skip_spaces(text, i);
    auto name = read_token(text, i);
    if (!name || i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    auto value = i < text.size() && text[i] == '"' ? read_quoted(text, i) : read_token(text, i);
    if (!value) return std::nullopt;
    // Values keep their case, since some, such as a multipart boundary, are case-sensitive.
    // Repeated names are all kept, in order.
    media.parameters.emplace_back(lower(*name), *value);
    skip_spaces(text, i);
  }
  return media;
}

std::string MediaType::to_string() const {
  std::string out = type + "/" + subtype;
  for (const auto& [name, value] : parameters) out += "; " + name + "=" + value;
  return out;
}

}  // namespace lomir::bridge
