// The desktop changing the window scale, as its settings daemon does (the
// XSETTINGS window scaling factor), reaches a listening page as
// shell://scale-change with the new scale and the page area's size at it.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "harness/full_app.hpp"
#include "harness/test_server.hpp"
#include "harness/xsettings.hpp"
#include "platform/platform.hpp"
#include "shell/page_json.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;

TEST(AppScale, DesktopScaleChangeReachesThePage) {
  XSettingsManager desktop(1);
  ASSERT_TRUE(desktop.ok()) << "another XSETTINGS manager owns the display";
  const int steps[] = {2, 3, 1};
  TestServer server;
  FullApp app{server};
  server.add_page("/studio/", html_page(R"(<script>
    const internals = window.__SHELL_INTERNALS__;
    internals.invoke('plugin:event|listen', {
      event: 'shell://scale-change',
      target: {kind: 'Window', label: 'main'},
      handler: internals.transformCallback((e) => report(e.payload)),
    }).then(() => report('listening'), (e) => report(String(e)));
  </script>)"));
  std::vector<platform::PhysicalSize> sizes;  // of the page area, as each event arrived
  server.on_report([&](const std::string& text) {
    if (text != "listening") sizes.push_back(app.main_window()->inner_size());
    if (sizes.size() == std::size(steps)) return app.exit(0);
    desktop.set_window_scale(steps[sizes.size()]);
  });
  ASSERT_EQ(app.run(), 0);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), std::size(steps) + 1);
  EXPECT_EQ(reports[0], "listening");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i]);
    const auto payload = parse_report(reports[i + 1]);
    EXPECT_EQ(payload.at("scaleFactor").to_number<double>(), steps[i]);
    EXPECT_EQ(payload.at("size"), shell::size_json(sizes[i]));
    // The last step is back at scale 1.
    EXPECT_EQ(sizes[i].width, sizes.back().width * std::uint32_t(steps[i]));
  }
}

}  // namespace
}  // namespace lomir::e2e
