#pragma once
// The JSON shapes of native facts as pages receive them, in command answers
// and in event payloads alike.
#include <boost/json/value.hpp>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.hpp"

namespace lomir::shell {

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
boost::json::value point_json(double x, double y);
// {"scaleFactor": f64, "size": {"width", "height"}}
boost::json::value scale_change_json(double scale_factor, const platform::PhysicalSize& size);
// {"paths": [...], "position": {"x", "y"}}; names that are not UTF-8 have
// their bad bytes replaced, since the engine would drop the whole script.
boost::json::value dropped_paths_json(std::span<const std::string> paths,
                                      const platform::LogicalPosition& at);
// {"label": "..."}
boost::json::value label_json(const std::string& label);

}  // namespace lomir::shell
