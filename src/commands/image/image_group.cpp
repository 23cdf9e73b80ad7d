#include "commands/image/image_group.hpp"

#include <fmt/format.h>

#include "bridge/arguments.hpp"
#include "commands/image/image_arg.hpp"
#include "platform/values.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {

using bridge::Answer;
using bridge::Invocation;

// This build has no image decoders; the build option that would add them is named.
constexpr std::string_view kNoDecoderTail =
    "is only supported if the `image-ico` or `image-png` CMake "
    "features are enabled";

struct NewArgs {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  static constexpr auto fields = std::tuple{bridge::arg<&NewArgs::rgba>("rgba", read_byte_array),
                                            bridge::arg<&NewArgs::width>("width", json::as_u32),
                                            bridge::arg<&NewArgs::height>("height", json::as_u32)};
};

Result<std::uint32_t> read_u32(Invocation& i, std::string_view key, const boost::json::value& v) {
  auto n = json::as_u32(v);
  if (!n) return std::unexpected(i.wrap(key, n.error().message));
  return *n;
}

// `rgba`, `width`, `height`, read in that order. Pixel arrays are large, so
// a payload that arrived as text is read straight from it when it has the
// plain shape; anything else goes through the general reader, which words
// every failure.
Result<NewArgs> read_new_args(Invocation& i) {
  if (const auto text = i.payload_text()) {
    if (auto scanned = scan_rgba_payload(*text); scanned && scanned->width && scanned->height) {
      auto width = read_u32(i, "width", *scanned->width);
      if (!width) return std::unexpected(width.error());
      auto height = read_u32(i, "height", *scanned->height);
      if (!height) return std::unexpected(height.error());
      return NewArgs{std::move(scanned->rgba), *width, *height};
    }
  }
  return bridge::decode_args<NewArgs>(i);
}

Result<std::shared_ptr<const platform::RgbaImage>> image_of(Invocation& i) {
  auto args = bridge::decode_args<bridge::RidArgs>(i);
  if (!args) return std::unexpected(args.error());
  return i.webview()->resources.get<const platform::RgbaImage>(args->rid);
}

Result<Answer> new_image(Invocation& i) {
  auto args = read_new_args(i);
  if (!args) return std::unexpected(args.error());
  // Kept exactly as received: consumers check the size against the bytes.
  auto image = std::make_shared<platform::RgbaImage>(
      platform::RgbaImage::owned(std::move(args->rgba), args->width, args->height));
  auto rid = i.webview()->resources.add(std::move(image));
  if (!rid) return std::unexpected(rid.error());
  return Answer(boost::json::value(*rid));
}

Result<Answer> rgba(Invocation& i) {
  // Stored images never change, so the shared record is read outside the table's lock.
  auto image = image_of(i);
  if (!image) return std::unexpected(image.error());
  return Answer(bridge::JsonReply{byte_array_json((*image)->rgba())});
}

Result<Answer> size(Invocation& i) {
  auto image = image_of(i);
  if (!image) return std::unexpected(image.error());
  return Answer(
      bridge::JsonReply{fmt::format(R"({{"width":{},"height":{}}})", (*image)->width(), (*image)->height())});
}

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_image_group() {
  auto group = std::make_shared<bridge::CommandTable>("image");
  using enum bridge::DefaultGrant;
  group->sync("new", new_image, granted)
      .sync("rgba", rgba, granted)
      .sync("size", size, granted)
      .sync(
          "from_bytes",
          [](Invocation&) -> Result<Answer> { return fail(fmt::format("from_bytes {}", kNoDecoderTail)); },
          granted)
      .sync(
          "from_path",
          [](Invocation&) -> Result<Answer> { return fail(fmt::format("from_path {}", kNoDecoderTail)); },
          granted);
  return group;
}

}  // namespace lomir::commands
