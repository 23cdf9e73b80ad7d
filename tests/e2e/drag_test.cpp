// A real drag (XDND) from a GTK drag source in another process onto the
// web view, driven by pointer input from xdotool: files become the shell's drag
// events, a link from another program is the page's to take.
#include <cstdlib>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/drag_source.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "platform/chosen_platform.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
using platform::DragEvent;
using platform::DragKind;

// The spaces are percent-encoded in the file's URI, so the paths checked below match only if the
// shell turns the address back into a plain file name.
constexpr const char* kDraggedFile = "/tmp/lomir e2e dragged.txt";

TEST(Drag, FilesAreTheShellsAndALinkIsThePages) {
  struct Case {
    std::string name;
    std::string uri;
    bool files;
  };
  const std::string file_uri = g_filename_to_uri(kDraggedFile, nullptr, nullptr);
  // Each case gets its own platform, server and source process, so no event from one drag can
  // count in the next.
  const std::vector<Case> cases = {
      {"a file", file_uri, true},
      {"a link from a browser", "https://example.com/some/page", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto platform = platform::make_chosen_platform("example.maker.lomir");
    TestServer server;
    Timers timers;
    server.add_page("/",
                    "<!doctype html><body style='margin:0;height:100vh'><script>" + report_script() +
                        "for (const type of ['dragenter', 'dragover'])"
                        "  document.addEventListener(type, (e) => { e.preventDefault(); report(type); });"
                        "document.addEventListener('drop', (e) => { e.preventDefault();"
                        "  report({drop: e.dataTransfer.getData('text/uri-list').trim()}); });"
                        "report('loaded');</script></body>");
    // The callbacks below hold these by reference, so they are declared outside them and last
    // until the loop has ended.
    std::vector<DragEvent> drags;
    std::shared_ptr<platform::Window> window;
    std::optional<DragSource> source;
    std::thread pointer;

    // Press in the source, then move onto the main window and release.
    const auto drag_onto_page = [&] {
      // Read when the drag starts, because the window's place is known only once it shows. With
      // the inner corner at (300, 200) the pointer goes to (400, 280) and then (420, 290), which
      // is (120, 90) inside the view.
      const auto inner = window->inner_position();
      // The press at (20, 20) lies in the source's 60 by 60 window in the display's corner. Moving
      // 10 pixels each way with the button held makes GTK begin a drag, and the pauses let both
      // processes handle each step.
      const std::string command = "xdotool mousemove 20 20 mousedown 1 mousemove 30 30 sleep 0.3 mousemove " +
                                  std::to_string(inner.x + 100) + " " + std::to_string(inner.y + 80) +
                                  " sleep 0.3 mousemove " + std::to_string(inner.x + 120) + " " +
                                  std::to_string(inner.y + 90) + " sleep 0.3 mouseup 1";
      // std::system blocks until xdotool ends, while the main loop has to keep running to receive
      // the drag, hence a thread.
      pointer = std::thread([command] { EXPECT_EQ(std::system(command.c_str()), 0); });
    };
    server.on_report([&](const std::string& body) {
      // Ends the link case; the delay leaves time for a stray shell event to reach `drags`.
      if (body.starts_with("{\"drop\"")) timers.after(500ms, [&] { platform->exit(0); });
      if (body != "loaded") return;
      // The source's window shows in its own time.
      timers.poll(50ms, [&] {
        if (!find_window("drag source")) return false;
        drag_onto_page();
        return true;
      });
    });
    platform::LoopCallbacks callbacks;
    callbacks.on_ready = [&] {
      // A drag that never arrives ends the run with 99, which fails the status check instead of
      // hanging.
      timers.after(30s, [&] { platform->exit(99); });
      platform::WindowDescription description;
      description.label = "main";
      description.title = "Drop target";
      description.width = 400;
      description.height = 300;
      window = *platform->create_window(description, {});
      platform::WebViewDescription view;
      view.label = "main";
      view.url = server.url("/");
      view.on_event = [&](const platform::WebViewEvent& reported) {
        const auto* event = std::get_if<DragEvent>(&reported);
        if (event == nullptr) return;
        drags.push_back(*event);
        // Ends the file case, where the page reports no drop.
        if (event->kind == DragKind::drop) timers.after(500ms, [&] { platform->exit(0); });
      };
      window->create_webview(std::move(view));
      source.emplace(c.uri);
      EXPECT_TRUE(source->started());
    };
    const int status = platform->run(std::move(callbacks));
    // Joined before the first ASSERT, which returns on failure: destroying a joinable thread would
    // terminate the process. The source also stays alive until the button is released.
    if (pointer.joinable()) pointer.join();
    source.reset();
    ASSERT_EQ(status, 0);

    if (!c.files) {
      EXPECT_THAT(drags, testing::IsEmpty());
      // The page trims the line ending that closes a URI list, so the bare address is compared.
      EXPECT_EQ(server.reports().back(), "{\"drop\":\"" + c.uri + "\"}");
      continue;
    }
    ASSERT_GE(drags.size(), 2u);
    EXPECT_EQ(drags.front().kind, DragKind::enter);
    EXPECT_THAT(drags.front().paths, testing::ElementsAre(kDraggedFile));
    EXPECT_EQ(drags.back().kind, DragKind::drop);
    EXPECT_THAT(drags.back().paths, testing::ElementsAre(kDraggedFile));
    EXPECT_EQ(drags.back().position, (platform::LogicalPosition{120, 90}));
    // Checks what lies between enter and drop; with just those two events the body never runs.
    for (std::size_t i = 1; i + 1 < drags.size(); ++i) {
      EXPECT_EQ(drags[i].kind, DragKind::over);
      EXPECT_TRUE(drags[i].paths.empty());
    }
    EXPECT_THAT(server.reports(), testing::ElementsAre("loaded"));  // no HTML drag events
  }
}

}  // namespace
}  // namespace lomir::e2e
