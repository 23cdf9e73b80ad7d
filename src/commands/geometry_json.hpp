#pragma once
// Geometry as pages give it in command arguments.
#include <boost/json/value.hpp>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::commands {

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
