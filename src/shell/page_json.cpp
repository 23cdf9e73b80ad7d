/*
 * Converts native sizes, positions, monitors, themes and drops into Boost.JSON values. The larger
 * shapes are composed from the small helpers, so a key renamed in size_json or position_json
 * changes in monitor records and event payloads alike.
 */
#include "shell/page_json.hpp"

#include <boost/json.hpp>

#include "util/utf8.hpp"

namespace lomir::shell {
namespace json = boost::json;

json::value position_json(const platform::PhysicalPosition& p) {
  return json::object{{"x", p.x}, {"y", p.y}};
}

json::value size_json(const platform::PhysicalSize& s) {
  return json::object{{"width", s.width}, {"height", s.height}};
}

json::value monitor_json(const platform::Monitor& m) {
  json::object out;
  // The key is present even for a nameless monitor, with null as its value, so pages can rely on
  // the same set of keys.
  out["name"] = m.name ? json::value(json::string(*m.name)) : json::value(nullptr);
  out["size"] = size_json(m.bounds.size);
  out["position"] = position_json(m.bounds.position);
  out["workArea"] =
      json::object{{"position", position_json(m.work_area.position)}, {"size", size_json(m.work_area.size)}};
  out["scaleFactor"] = m.scale_factor;
  return out;
}

json::value monitor_json(const std::optional<platform::Monitor>& m) {
  // Dereferencing selects the overload for a plain monitor, so this does not call itself.
  return m ? monitor_json(*m) : json::value(nullptr);
}

json::value theme_json(platform::Theme theme) {
  // Any value other than dark is reported as "light".
  return json::string(theme == platform::Theme::dark ? "dark" : "light");
}

json::value point_json(double x, double y) { return json::object{{"x", x}, {"y", y}}; }

json::value scale_change_json(double scale_factor, const platform::PhysicalSize& size) {
  return json::object{{"scaleFactor", scale_factor}, {"size", size_json(size)}};
}

json::value dropped_paths_json(std::span<const std::string> paths, const platform::LogicalPosition& at) {
  json::array list;
  // A name with replaced bytes is fit for display but no longer matches the file on disk.
  for (const auto& p : paths) list.emplace_back(utf8::lossy(p));
  return json::object{{"paths", std::move(list)}, {"position", point_json(at.x, at.y)}};
}

json::value label_json(const std::string& label) { return json::object{{"label", label}}; }

}  // namespace lomir::shell
