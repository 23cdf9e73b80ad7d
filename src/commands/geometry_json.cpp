/*
 * Turns a position given as JSON into numbers plus a unit flag, converts it to logical pixels and
 * tests points against a monitor.
 */
#include "commands/geometry_json.hpp"

#include <boost/json.hpp>

#include "util/json.hpp"

namespace lomir::commands {
namespace json = boost::json;

namespace {
constexpr std::string_view not_a_position = "data did not match any variant of untagged enum Position";

// {"x": number, "y": number}; other members are ignored.
std::optional<PagePosition> xy_of(const json::value& v, bool logical) {
  const auto* o = v.if_object();
  if (o == nullptr || !o->contains("x") || !o->contains("y")) return std::nullopt;
  auto x = lomir::json::as_f64(o->at("x"));
  auto y = lomir::json::as_f64(o->at("y"));
  if (!x || !y) return std::nullopt;
  return PagePosition{*x, *y, logical};
}
}  // namespace

platform::LogicalPosition PagePosition::to_logical(double scale) const {
  // A scale of zero or less counts as no scaling; otherwise a physical x of 300 at scale 1.5
  // becomes 200.
  if (logical || scale <= 0) return {x, y};
  return {x / scale, y / scale};
}

Result<PagePosition> position_from_json(const json::value& v) {
  std::optional<PagePosition> read;
  // A single member that is not x marks the tagged form. {"x": 1} thus takes the plain path and
  // fails for want of y, and a tag with one more member beside it also fails there, lacking x or
  // y.
  if (const auto* o = v.if_object(); o != nullptr && o->size() == 1 && !o->contains("x")) {
    const auto& [tag, xy] = *o->begin();
    if (tag == "Physical" || tag == "Logical") read = xy_of(xy, tag == "Logical");
  } else {
    read = xy_of(v, false);
  }
  if (!read) return fail(std::string(not_a_position));
  return *read;
}

bool contains_logical_point(const platform::Monitor& m, double x, double y) {
  // Monitor records carry physical pixels; the desktop's own coordinates are
  // those divided by the monitor's scale.
  double scale = m.scale_factor > 0 ? m.scale_factor : 1.0;
  double left = m.bounds.position.x / scale, top = m.bounds.position.y / scale;
  double width = m.bounds.size.width / scale, height = m.bounds.size.height / scale;
  // A monitor 3840 pixels wide at physical x 3840 and scale 2 covers logical x from 1920 up to,
  // but not including, 3840.
  return x >= left && x < left + width && y >= top && y < top + height;
}

}  // namespace lomir::commands
