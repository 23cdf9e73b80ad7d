/*
 * Checks how the shell treats documents that replace the studio in its main view. One table feeds
 * allows_top_navigation, which decides from the navigation's facts and the studio's address
 * whether the top document may change. The other feeds foreign_page_notice, which yields a notice
 * for a page from outside the studio and nothing for the studio's own pages. Both tests pass the
 * same web studio address, and the first also passes none, for a studio that runs from the shell's
 * assets.
 */
#include <gtest/gtest.h>

#include "shell/foreign_page.hpp"

namespace lomir::shell {
namespace {

const std::optional<boost::urls::url> web_studio(boost::urls::url("http://127.0.0.1:8000/studio/"));

TEST(ForeignPage, WhoMayReplaceTheTopDocument) {
  using Kind = platform::TopNavigation::Kind;
  struct Case {
    std::string name;
    // Members that a row leaves out keep the defaults of TopNavigation, so each row spells out
    // just the facts that decide it.
    platform::TopNavigation navigation;
    std::optional<boost::urls::url> frontend;
    bool allowed;
  };
  const std::string studio = "http://127.0.0.1:8000/studio/";
  // Differs from the studio in port as well as path; the host is the same, so the host alone
  // cannot tell the two apart.
  const std::string foreign = "http://127.0.0.1:9000/login.html";
  const std::string assets = "shell://localhost/index.html";
  const std::vector<Case> cases = {
      {"frame busting out of the studio", {.target_url = foreign, .top_url = studio}, web_studio, false},
      {"frame busting out of a studio route",
       {.target_url = foreign, .top_url = studio + "#/a"},
       web_studio,
       false},
      {"frame sending the top to another studio page",
       {.target_url = studio + "b", .top_url = studio},
       web_studio,
       false},
      {"frame going back in the history",
       {.target_url = foreign, .top_url = studio, .kind = Kind::history},
       web_studio,
       false},
      {"frame reloading a page at another address",
       {.target_url = foreign, .top_url = studio, .kind = Kind::reload},
       web_studio,
       false},
      {"reload of the studio's own address",
       {.target_url = studio + "#x", .top_url = studio, .kind = Kind::reload},
       web_studio,
       true},
      {"frame with the user's click",
       {.target_url = foreign, .top_url = studio, .user_gesture = true},
       web_studio,
       true},
      {"back with the user's button",
       {.target_url = foreign, .top_url = studio, .kind = Kind::history, .user_gesture = true},
       web_studio,
       true},
      {"studio leaving for its sign-in page",
       {.target_url = foreign, .top_url = studio, .started_by_top = true},
       web_studio,
       true},
      {"studio going back itself",
       {.target_url = foreign, .top_url = studio, .kind = Kind::history, .started_by_top = true},
       web_studio,
       true},
      {"shell bringing the studio back",
       {.target_url = studio, .top_url = foreign, .started_by_shell = true},
       web_studio,
       true},
      {"foreign page going elsewhere",
       {.target_url = "http://evil.example/", .top_url = foreign},
       web_studio,
       true},
      {"sign-in page returning to the studio",
       {.target_url = studio + "?code=1", .top_url = foreign},
       web_studio,
       true},
      {"first page of the view", {.target_url = studio, .top_url = ""}, web_studio, true},
      {"foreign page going to the assets", {.target_url = assets, .top_url = foreign}, web_studio, false},
      {"foreign page going to the assets with a click",
       {.target_url = assets, .top_url = foreign, .user_gesture = true},
       web_studio,
       false},
      {"frame sending the studio to the assets with a click",
       {.target_url = "SHELL://localhost/x", .top_url = studio, .user_gesture = true},
       web_studio,
       false},
      {"studio going to the assets itself",
       {.target_url = assets, .top_url = studio, .started_by_top = true},
       web_studio,
       true},
      {"frame in the asset studio", {.target_url = foreign, .top_url = assets}, std::nullopt, false},
      {"asset studio leaving itself",
       {.target_url = foreign, .top_url = assets, .started_by_top = true},
       std::nullopt,
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(allows_top_navigation(c.navigation, c.frontend), c.allowed) << c.name;
}

TEST(ForeignPage, NoticeNamesWhereTheTopDocumentComesFrom) {
  struct Case {
    std::string url;
    // No title means that no notice may appear, as for addresses below the studio's path.
    std::optional<std::string> title;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8000/studio/settings", std::nullopt},
      {"http://127.0.0.1:8000/studio/#/settings?tab=2", std::nullopt},
      {"shell://localhost/index.html", "localhost — not Studio"},
      {"http://127.0.0.1:9000/login.html", "127.0.0.1:9000 — not Studio"},
      {"https://evil.example/x?y#z", "evil.example — not Studio"},
      {"about:blank", "about:blank — not Studio"},
  };
  for (const auto& c : cases) {
    const auto notice = foreign_page_notice(c.url, web_studio, "Studio");
    ASSERT_EQ(notice.has_value(), c.title.has_value()) << c.url;
    // The presence check above must stop the test on a mismatch, because the lines below
    // dereference both optionals.
    if (!notice) continue;
    EXPECT_EQ(notice->title, *c.title);
    // Plain facts: no advice, which would be wrong on the studio's own sign-in page.
    EXPECT_EQ(notice->message, "This page comes from " + notice->title.substr(0, notice->title.find(' ')) +
                                   ", not from Studio.");
    EXPECT_EQ(notice->return_label, "Back to Studio");
  }
}

}  // namespace
}  // namespace lomir::shell
