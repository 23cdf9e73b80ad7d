#include "commands/image/image_arg.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <utility>

#include "util/json.hpp"
#include "util/json_handler.hpp"
#include "util/json_runs.hpp"

namespace lomir::commands {

namespace {

bool is_u32(const boost::json::value& v) {
  if (v.is_int64()) return v.get_int64() >= 0 && v.get_int64() <= 0xFFFFFFFFll;
  if (v.is_uint64()) return v.get_uint64() <= 0xFFFFFFFFull;
  return false;
}

std::optional<platform::RgbaImage> read_record(const boost::json::object& o) {
  // The tree holds each key once, so a repeated member cannot reach here.
  const auto* rgba = o.if_contains("rgba");
  const auto* width = o.if_contains("width");
  const auto* height = o.if_contains("height");
  if (!rgba || !width || !height || !is_u32(*width) || !is_u32(*height)) return std::nullopt;
  auto bytes = read_byte_array(*rgba);
  if (!bytes) return std::nullopt;
  return platform::RgbaImage::owned(std::move(*bytes), std::uint32_t(width->to_number<std::uint64_t>()),
                                    std::uint32_t(height->to_number<std::uint64_t>()));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_byte_array(const boost::json::value& v) {
  return json::as_list(v, json::as_u8);
}

Result<ImageArg> read_image_arg(const boost::json::value& v) {
  if (v.is_string()) return ImageArg{ImageArg::FilePath{std::string(v.get_string())}};
  if (v.is_array()) {
    if (auto bytes = read_byte_array(v)) return ImageArg{ImageArg::EncodedBytes{std::move(*bytes)}};
  } else if (is_u32(v)) {
    return ImageArg{ImageArg::ResourceId{std::uint32_t(v.to_number<std::uint64_t>())}};
  } else if (v.is_object()) {
    if (auto image = read_record(v.get_object())) return ImageArg{std::move(*image)};
  }
  return fail(std::string(kImageArgMismatchText));
}

Result<std::shared_ptr<const platform::RgbaImage>> resolve_image(const ImageArg& arg,
                                                                 const shell::ResourceTable& table) {
  struct Visit {
    const shell::ResourceTable& table;
    Result<std::shared_ptr<const platform::RgbaImage>> operator()(const ImageArg::FilePath&) const {
      return fail(std::string(kImageFromPathText));
    }
    Result<std::shared_ptr<const platform::RgbaImage>> operator()(const ImageArg::EncodedBytes&) const {
      return fail(std::string(kImageFromBytesText));
    }
    Result<std::shared_ptr<const platform::RgbaImage>> operator()(const ImageArg::ResourceId& id) const {
      auto found = table.get<const platform::RgbaImage>(id.rid);
      if (!found) return std::unexpected(found.error());
      return std::shared_ptr<const platform::RgbaImage>(std::move(*found));
    }
    Result<std::shared_ptr<const platform::RgbaImage>> operator()(const platform::RgbaImage& image) const {
      return std::make_shared<const platform::RgbaImage>(image.to_owned());
    }
  };
  return std::visit(Visit{table}, arg.form);
}

namespace {

// Collects the top-level `rgba` bytes and the `width` and `height` integers
// of a payload while it is parsed; gives up (returns false) at the first
// thing the general reader must word.
class RgbaScan : public json::PassThroughHandler {
 public:
  RgbaPayload result;
  bool seen_rgba = false;
  bool rgba_just_opened = false;  // for the driver, which clears it

  explicit RgbaScan(std::size_t text_size) {
    // Random pixel values take 3.6 characters each on average ("12,", "255,").
    result.rgba.reserve(text_size / 3 + 16);
  }

  bool on_object_begin(ec& e) {
    if (depth_ == 0 || nested_ok()) return enter();
    return give_up(e);  // an object where a byte value or an integer belongs
  }
  bool on_object_end(std::size_t, ec&) { return leave(); }
  bool on_array_begin(ec& e) {
    if (depth_ == 1 && member_ == Member::rgba && !seen_rgba) {
      seen_rgba = in_rgba_ = rgba_just_opened = true;
      return enter();
    }
    if (nested_ok()) return enter();
    return give_up(e);
  }
  bool on_array_end(std::size_t, ec&) {
    // A short `rgba` opens and closes inside one piece the driver writes; the
    // piece's last '[' (in a later string, say) is then not its start.
    if (depth_ == 2 && in_rgba_) in_rgba_ = rgba_just_opened = false;
    return leave();
  }
  bool on_key_part(sv s, std::size_t, ec&) {
    if (depth_ == 1) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(sv s, std::size_t, ec&) {
    if (depth_ != 1) return true;
    key_.append(s.data(), s.size());
    member_ = key_ == "rgba"     ? Member::rgba
              : key_ == "width"  ? Member::width
              : key_ == "height" ? Member::height
                                 : Member::other;
    key_.clear();
    return true;
  }
  bool on_string_part(sv, std::size_t, ec& e) { return scalar(e); }
  bool on_string(sv, std::size_t, ec& e) { return scalar(e); }
  bool on_int64(std::int64_t n, sv, ec& e) {
    if (in_rgba_ && depth_ == 2) {
      if (n < 0 || n > 255) return give_up(e);
      result.rgba.push_back(std::uint8_t(n));
      return true;
    }
    return integer(boost::json::value(n), e);
  }
  bool on_uint64(std::uint64_t n, sv, ec& e) {
    // Only values above the int64 range arrive here.
    return integer(boost::json::value(n), e);
  }
  bool on_double(double, sv, ec& e) { return scalar(e); }
  bool on_bool(bool, ec& e) { return scalar(e); }
  bool on_null(ec& e) { return scalar(e); }

 private:
  enum class Member { other, rgba, width, height };

  // Inside (or starting) the value of a member nobody reads.
  bool nested_ok() const { return (depth_ == 1 && member_ == Member::other) || (depth_ >= 2 && !in_rgba_); }
  bool enter() {
    ++depth_;
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  static bool give_up(ec& e) {
    e = boost::json::error::exception;  // any code: the general reader takes over
    return false;
  }
  // A value that is not a byte inside `rgba`, nor a width or height integer.
  bool scalar(ec& e) {
    if (depth_ == 0 || in_rgba_) return give_up(e);
    if (depth_ == 1 && member_ != Member::other) return give_up(e);
    return true;
  }
  bool integer(boost::json::value v, ec& e) {
    if (depth_ == 0 || in_rgba_) return give_up(e);
    if (depth_ > 1 || member_ == Member::other) return true;
    if (member_ == Member::rgba) return give_up(e);
    auto& slot = member_ == Member::width ? result.width : result.height;
    if (slot) return give_up(e);  // a repeated member
    slot = std::move(v);
    return true;
  }

  std::size_t depth_ = 0;
  bool in_rgba_ = false;
  Member member_ = Member::other;
  std::string key_;
};

}  // namespace

std::optional<RgbaPayload> scan_rgba_payload(std::string_view text) {
  boost::json::basic_parser<RgbaScan> parser{boost::json::parse_options{}, text.size()};
  RgbaScan& scan = parser.handler();
  boost::system::error_code ec;
  const char* const base = text.data();
  const char* const end = base + text.size();
  std::size_t pos = 0;
  // As in json::validate: the parser stops at the '[' of a long integer run;
  // when that run is `rgba`, its bytes are read by hand up to its last
  // element, which the parser then reads with the rest.
  for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', open + 1)) {
    if (!json::starts_integer_run(text, open)) continue;
    const std::size_t piece = open + 1 - pos;
    if (parser.write_some(true, base + pos, piece, ec) != piece || ec) return std::nullopt;
    pos = open + 1;
    if (!std::exchange(scan.rgba_just_opened, false)) continue;
    auto& bytes = scan.result.rgba;
    const std::size_t before = bytes.size();
    const char* resume =
        json::skip_integer_run(base + pos, end, [&bytes](const char* first, const char* last) {
          if (last - first > 3) return false;
          unsigned v = 0;
          for (const char* c = first; c != last; ++c) v = v * 10 + unsigned(*c - '0');
          if (v > 255) return false;
          bytes.push_back(std::uint8_t(v));
          return true;
        });
    if (bytes.size() > before) bytes.pop_back();  // the parser reads that one again
    pos = std::size_t(resume - base);
    open = pos - 1;
  }
  const std::size_t rest = text.size() - pos;
  if (parser.write_some(false, base + pos, rest, ec) != rest || ec || !scan.seen_rgba) return std::nullopt;
  auto& rgba = scan.result.rgba;
  if (rgba.capacity() > rgba.size() + rgba.size() / 4 + 64) rgba.shrink_to_fit();
  return std::move(scan.result);
}

std::string byte_array_json(std::span<const std::uint8_t> bytes) {
  std::string out;
  // At most "255," per value, plus the brackets; written without zero-filling first.
  out.resize_and_overwrite(bytes.size() * 4 + 2, [bytes](char* const begin, std::size_t) {
    char* p = begin;
    *p++ = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i) *p++ = ',';
      p = std::to_chars(p, p + 3, bytes[i]).ptr;
    }
    *p++ = ']';
    return std::size_t(p - begin);
  });
  return out;
}

}  // namespace lomir::commands
