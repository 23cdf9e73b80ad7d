#include <gtest/gtest.h>

#include "shell/foreign_page.hpp"

namespace lomir::shell {
namespace {

const std::optional<boost::urls::url> web_studio(boost::urls::url("http://127.0.0.1:8000/studio/"));

TEST(ForeignPage, WhoMayReplaceTheTopDocument) {
  struct Case {
    std::string name;
    platform::TopNavigation navigation;
    std::optional<boost::urls::url> frontend;
    bool allowed;
  };
  const std::string studio = "http://127.0.0.1:8000/studio/";
  const std::string foreign = "http://127.0.0.1:9000/login.html";
  const std::string frame = "http://127.0.0.1:9000/frame.html";
  const std::string assets = "shell://localhost/index.html";
  const std::vector<Case> cases = {
      {"frame busting out of the studio", {foreign, studio, frame, false, false}, web_studio, false},
      {"frame busting out of a studio route",
       {foreign, studio + "#/a", frame, false, false},
       web_studio,
       false},
      {"frame hiding where it comes from", {foreign, studio, "", false, false}, web_studio, false},
      {"frame with the user's click", {foreign, studio, frame, true, false}, web_studio, true},
      {"studio leaving for a foreign page", {foreign, studio, studio, false, false}, web_studio, true},
      {"studio frame of the studio's origin",
       {foreign, studio, "http://127.0.0.1:8000/x", false, false},
       web_studio,
       true},
      {"frame sending the top to another studio page",
       {studio + "b", studio, frame, false, false},
       web_studio,
       true},
      {"back or forward to a foreign page", {foreign, studio, "", false, true}, web_studio, true},
      {"foreign page going elsewhere",
       {"http://evil.example/", foreign, foreign, false, false},
       web_studio,
       true},
      {"first page of the view", {studio, "", "", false, false}, web_studio, true},
      {"asset studio leaving without a referrer", {foreign, assets, "", false, false}, std::nullopt, true},
      {"frame in the asset studio naming itself",
       {foreign, assets, frame, false, false},
       std::nullopt,
       false},
      {"other port of the studio's host",
       {foreign, studio, "http://127.0.0.1:8001/", false, false},
       web_studio,
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(allows_top_navigation(c.navigation, c.frontend), c.allowed) << c.name;
}

TEST(ForeignPage, NoticeNamesWhereTheTopDocumentComesFrom) {
  struct Case {
    std::string url;
    std::optional<std::string> title;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8000/studio/settings", std::nullopt},
      {"http://127.0.0.1:8000/studio/#/settings?tab=2", std::nullopt},
      {"shell://localhost/index.html", std::nullopt},
      {"http://127.0.0.1:9000/login.html", "127.0.0.1:9000 — not Studio"},
      {"https://evil.example/x?y#z", "evil.example — not Studio"},
      {"about:blank", "about:blank — not Studio"},
  };
  for (const auto& c : cases) {
    const auto notice = foreign_page_notice(c.url, web_studio, "Studio");
    ASSERT_EQ(notice.has_value(), c.title.has_value()) << c.url;
    if (!notice) continue;
    EXPECT_EQ(notice->title, *c.title);
    EXPECT_NE(notice->message.find(notice->title.substr(0, notice->title.find(' '))), std::string::npos);
    EXPECT_EQ(notice->return_label, "Back to Studio");
  }
}

}  // namespace
}  // namespace lomir::shell
