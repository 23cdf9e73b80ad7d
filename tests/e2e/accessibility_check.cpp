// Reads the application's accessibility tree as an assistive tool does
// (AT-SPI, on the session bus) until it shows the menu bar with its menus
// and, with `page`, the studio's document; exits 0 once it does, 1 with
// what it saw when it does not within the time given.
// Usage: e2e_accessibility_check APPLICATION_NAME PAGE_TITLE page|no-page SECONDS
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Seen {
  std::vector<std::string> menus;  // the menu bar's items
  bool menu_bar = false;
  bool page = false;
};

std::string text_of(gchar* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// Visits `node` and what is under it, as deep as a window's tree goes.
void walk(AtspiAccessible* node, int depth, const std::function<void(AtspiAccessible*)>& visit) {
  if (node == nullptr || depth > 24) return;
  visit(node);
  const int count = atspi_accessible_get_child_count(node, nullptr);
  for (int i = 0; i < count && i < 200; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    walk(child, depth + 1, visit);
    if (child != nullptr) g_object_unref(child);
  }
}

Seen look(const std::string& application, const std::string& page_title) {
  Seen seen;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  const int count = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (text_of(atspi_accessible_get_name(app, nullptr)) == application) {
      walk(app, 0, [&](AtspiAccessible* node) {
        const AtspiRole role = atspi_accessible_get_role(node, nullptr);
        if (role == ATSPI_ROLE_MENU_BAR) {
          seen.menu_bar = true;
          const int items = atspi_accessible_get_child_count(node, nullptr);
          for (int j = 0; j < items; ++j) {
            AtspiAccessible* item = atspi_accessible_get_child_at_index(node, j, nullptr);
            if (item == nullptr) continue;
            seen.menus.push_back(text_of(atspi_accessible_get_name(item, nullptr)));
            g_object_unref(item);
          }
        }
        if (role == ATSPI_ROLE_DOCUMENT_WEB &&
            text_of(atspi_accessible_get_name(node, nullptr)) == page_title)
          seen.page = true;
      });
    }
    g_object_unref(app);
  }
  g_object_unref(desktop);
  return seen;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s APPLICATION_NAME PAGE_TITLE page|no-page SECONDS\n", argv[0]);
    return 2;
  }
  const std::string application = argv[1];
  const std::string page_title = argv[2];
  const bool want_page = std::string(argv[3]) == "page";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
  if (atspi_init() > 1) {
    std::fprintf(stderr, "no accessibility bus\n");
    return 1;
  }
  Seen seen;
  while (std::chrono::steady_clock::now() < deadline) {
    seen = look(application, page_title);
    // The menus the stand-in studio's default menu puts on the bar.
    const bool menus = seen.menu_bar && has(seen.menus, "Studio") && has(seen.menus, "Edit");
    if (menus && (seen.page || !want_page)) {
      std::printf("menu bar and %s\n", seen.page ? "page" : "no page");
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::string menus;
  for (const auto& m : seen.menus) menus += " [" + m + "]";
  std::fprintf(stderr, "not seen in time: menu bar %s (items:%s), page %s\n", seen.menu_bar ? "yes" : "no",
               menus.c_str(), seen.page ? "yes" : "no");
  return 1;
}
