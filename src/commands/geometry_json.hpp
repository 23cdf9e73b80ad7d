#pragma once
// The JSON shapes of native geometry as pages receive them.
#include <boost/json/value.hpp>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::commands {

// {"x": i32, "y": i32}
boost::json::value position_json(const platform::PhysicalPosition& p);
// {"width": u32, "height": u32}
boost::json::value size_json(const platform::PhysicalSize& s);
// {"name", "size", "position", "workArea": {"position", "size"}, "scaleFactor"}
boost::json::value monitor_json(const platform::Monitor& m);
// A monitor record, or null.
boost::json::value monitor_json(const std::optional<platform::Monitor>& m);
// "light" or "dark"
boost::json::value theme_json(platform::Theme theme);
// {"x": f64, "y": f64}, not rounded.
boost::json::value cursor_json(double x, double y);

// A position a page gives: plain {"x", "y"} (physical pixels), or tagged
// {"Physical": {"x", "y"}} / {"Logical": {"x", "y"}}.
struct PagePosition {
  double x = 0;
  double y = 0;
  bool logical = false;
  // In logical pixels for a window of `scale`.
  platform::LogicalPosition to_logical(double scale) const;
};
Result<PagePosition> position_from_json(const boost::json::value& v);

// Whether the point (x, y), in logical desktop coordinates (top-left origin of
// the primary monitor), lies on `m`. The left and top edges belong to the
// monitor, the right and bottom edges do not.
bool contains_logical_point(const platform::Monitor& m, double x, double y);

}  // namespace lomir::commands
