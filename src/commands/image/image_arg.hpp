#pragma once
// Image arguments of commands (menu icons and the like) and the direct reader
// of large RGBA byte arrays.
#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/values.hpp"
#include "shell/resource_table.hpp"
#include "util/result.hpp"

namespace lomir::commands {

inline constexpr std::string_view kImageFromPathText = "expected RGBA image data, found a file path";
inline constexpr std::string_view kImageFromBytesText = "expected RGBA image data, found raw bytes";
// The decoder's text for a value that fits none of the image forms.
inline constexpr std::string_view kImageArgMismatchText =
    "data did not match any variant of untagged enum Image";

// What an image argument named; it becomes an image only when used.
struct ImageArg {
  struct FilePath {
    std::string path;
  };
  struct EncodedBytes {
    std::vector<std::uint8_t> bytes;
  };
  struct ResourceId {
    std::uint32_t rid;
  };
  using Form = std::variant<FilePath, EncodedBytes, ResourceId, platform::RgbaImage>;
  Form form;
};

// Tries the forms in order: a string (a file path), an array of byte values
// (encoded bytes), an unsigned 32-bit integer (a resource id), an object with
// `rgba`, `width` and `height` (other members ignored); anything else fails
// with kImageArgMismatchText.
Result<ImageArg> read_image_arg(const boost::json::value& v);

// The image an argument names: an id is looked up as an image in `table` and
// shared with it; a record becomes a new owned image; a path or bytes fail
// with their texts.
Result<std::shared_ptr<const platform::RgbaImage>> resolve_image(const ImageArg& arg,
                                                                 const shell::ResourceTable& table);

// An array of byte values 0 to 255 from a JSON tree; mismatches read as the
// JSON decoder words them ("invalid value: integer `256`, expected u8").
Result<std::vector<std::uint8_t>> read_byte_array(const boost::json::value& v);

// The members `rgba`, `width` and `height` of an image payload read straight
// from its JSON text, for large pixel arrays.
struct RgbaPayload {
  std::vector<std::uint8_t> rgba;
  std::optional<boost::json::value> width;   // as found (an integer), or absent
  std::optional<boost::json::value> height;  // as found (an integer), or absent
};
// nullopt unless `text` is valid JSON: an object whose `rgba` member occurs
// once and is an array of byte values, and whose `width` and `height` occur
// at most once each as integers; callers then read the payload the general
// way, which words every failure.
std::optional<RgbaPayload> scan_rgba_payload(std::string_view text);

// `[1,2,3]`, written straight into one reserved string.
std::string byte_array_json(std::span<const std::uint8_t> bytes);

}  // namespace lomir::commands
