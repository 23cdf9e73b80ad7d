#pragma once
// Media types as in Content-Type: `type/subtype` with `; name=value`
// parameters. Written here: a few lines, and no Debian library offers it
// apart from a whole HTTP stack.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lomir::bridge {

struct MediaType {
  std::string type;                                             // lower case
  std::string subtype;                                          // lower case
  std::vector<std::pair<std::string, std::string>> parameters;  // names lower case

  static std::optional<MediaType> parse(std::string_view text);
  std::string to_string() const;
  bool operator==(const MediaType&) const = default;
};

}  // namespace lomir::bridge
