// The recovery policy on a fake clock: times go in as arguments and every
// delay it asks for is kept here and run by the test.
#include <gtest/gtest.h>

#include "shell/own_pages.hpp"
#include "shell/page_recovery.hpp"

namespace lomir::shell {
namespace {

using namespace std::chrono_literals;
using Reason = platform::LoadFailure::Reason;
using Clock = PageRecovery::Clock;

constexpr const char* home = "http://127.0.0.1:4000/studio/";

// The web view as the policy sees it: what it was asked to do, in order
// ("load <url>", "reload", "page <title>"), and the timers it set.
struct FakeView {
  // Grows in call order; the tests read it through take(), or look at its last entry.
  std::vector<std::string> done;
  std::string last_page;  // the HTML of the last page shown
  // Nothing here waits: a delay is only recorded, and its task runs when a test calls
  // run_timers().
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  std::shared_ptr<PageRecovery> recovery;

  // The actions capture this, so a FakeView must stay where it was created and must not be copied
  // or moved.
  FakeView() {
    PageRecovery::Actions actions;
    actions.load = [this](const std::string& url) { done.push_back("load " + url); };
    actions.reload = [this] { done.push_back("reload"); };
    actions.show_page = [this](std::string html) {
      last_page = html;
      // The heading identifies the page shown; 4 is the length of "<h1>".
      const auto begin = html.find("<h1>") + 4;
      done.push_back("page " + html.substr(begin, html.find("</h1>") - begin));
    };
    actions.after = [this](std::chrono::milliseconds delay, std::function<void()> task) {
      timers.emplace_back(delay, std::move(task));
    };
    recovery = std::make_shared<PageRecovery>(PageFacts{"Studio", "data:image/png;base64,AA"}, home,
                                              boost::urls::url(home), std::move(actions));
  }
  // Hands over the actions so far and empties the list, so that each check sees only what happened
  // since the last one.
  std::vector<std::string> take() { return std::exchange(done, {}); }
  // Runs the timers set so far, as if their time had come.
  void run_timers() {
    // The list is swapped out first, because a task may set new timers while the loop runs. Those
    // wait for the next call.
    for (auto& [delay, task] : std::exchange(timers, {})) task();
  }
  // -1ms means that no timer is set and cannot be mistaken for a real delay.
  std::chrono::milliseconds last_delay() const { return timers.empty() ? -1ms : timers.back().first; }
};

const std::string unreachable = "page The page cannot be loaded";
const std::string stopped = "page The studio stopped working";

// Attempt n waits 2^(n-1) seconds up to the limit: attempt 6 gives 32s, and attempt 7 would give
// 64s but is cut to 60s. Attempt 1000 checks that the doubling does not overflow.
TEST(PageRecovery, BackoffDoublesFromOneSecondToAMinute) {
  const std::vector<std::pair<int, std::chrono::seconds>> cases = {{1, 1s},  {2, 2s},  {3, 4s},  {4, 8s},
                                                                   {6, 32s}, {7, 60s}, {8, 60s}, {1000, 60s}};
  for (const auto& [attempt, delay] : cases) EXPECT_EQ(backoff(attempt, 1s, 60s), delay) << attempt;
}

// Each round is one failure: the own page appears, exactly one timer is set, and running it loads
// the address again. The delay grows only because committing the own page does not reset the
// count.
TEST(PageRecovery, AFailedLoadShowsTheOwnPageAndIsTriedAgainLaterEachTime) {
  FakeView view;
  const platform::LoadFailure refused{Reason::no_connection, home, "Connection refused"};
  const std::vector<std::chrono::milliseconds> expected = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  for (const auto delay : expected) {
    view.recovery->load_failed(refused);
    EXPECT_EQ(view.take(), std::vector<std::string>{unreachable});
    ASSERT_EQ(view.timers.size(), 1u);
    EXPECT_EQ(view.last_delay(), delay);
    view.recovery->document_committed(platform::own_page_url);  // its own page does not count
    view.run_timers();
    EXPECT_EQ(view.take(), std::vector<std::string>{std::string("load ") + home});
  }
  // The server answered: the next failure (after the page's process ended)
  // starts from a second again.
  view.recovery->document_committed(home);
  // The process has to end first, since a failed load leaves a working page alone and would show
  // nothing.
  view.recovery->content_process_ended(Clock::now(), home);
  view.recovery->load_failed(refused);
  EXPECT_EQ(view.last_delay(), 1s);
}

// The fake clock cannot withdraw a timer, so the old task still runs here and has to notice by
// itself that a document was committed since.
TEST(PageRecovery, ALoadThatSucceedsMeanwhileCancelsTheRetry) {
  FakeView view;
  view.recovery->load_failed({Reason::timeout, home, ""});
  view.take();
  view.recovery->document_committed(home);  // the user pressed Retry, and it worked
  view.run_timers();
  EXPECT_EQ(view.take(), std::vector<std::string>{});
}

TEST(PageRecovery, TheNetworkComingBackRetriesAtOnceAndOnlyAfterAFailure) {
  FakeView view;
  view.recovery->network_back();
  EXPECT_EQ(view.take(), std::vector<std::string>{});
  view.recovery->load_failed({Reason::no_connection, "http://127.0.0.1:4000/studio/x", ""});
  view.take();
  view.recovery->network_back();
  // The retry goes to the address that failed, not to the studio's home, and does not wait for the
  // timer.
  EXPECT_EQ(view.take(), std::vector<std::string>{"load http://127.0.0.1:4000/studio/x"});
  view.run_timers();  // the retry it replaced does nothing
  EXPECT_EQ(view.take(), std::vector<std::string>{});
}

// Endings close together use up the attempts: the first reloads at once, the second after 1s, the
// third after 2s, and the fourth shows the stopped page. If that page's process ends too, it is
// shown again after 1s, 2s and 4s.
TEST(PageRecovery, ContentProcessEndingsBackOffThenStop) {
  struct Step {
    // Each time lies shortly after the previous step's action: the ending at 300ms reloads 1s
    // later, at 1300ms, and the next ending comes at 1500ms.
    std::chrono::milliseconds at;  // since the first ending
    std::string_view url;          // where the view was
    // Zero means that the policy acts inside the call and sets no timer.
    std::chrono::milliseconds delay;
    std::string then;
  };
  const std::string reload = "reload";
  // A page that brings its process down on every load; then the stopped page
  // whose own process cannot start; then, a long while later, one ending.
  const std::vector<Step> steps = {
      {0ms, home, 0ms, reload},
      {300ms, home, 1s, reload},
      {1500ms, home, 2s, reload},
      {3700ms, home, 0ms, stopped},
      {3800ms, platform::own_page_url, 1s, stopped},
      {5000ms, platform::own_page_url, 2s, stopped},
      {7100ms, platform::own_page_url, 4s, stopped},
      {200s, home, 0ms, reload},
  };
  FakeView view;
  // A fixed start far from the clock's zero, so a default time point lies long in the past.
  const auto start = Clock::time_point{} + 1000h;
  for (const auto& step : steps) {
    view.recovery->content_process_ended(start + step.at, step.url);
    if (step.delay == 0ms) {
      EXPECT_TRUE(view.timers.empty()) << step.at.count();
    } else {
      // With a delay, nothing may happen until the timer has run.
      EXPECT_EQ(view.take(), std::vector<std::string>{}) << step.at.count();
      EXPECT_EQ(view.last_delay(), step.delay) << step.at.count();
      view.run_timers();
    }
    EXPECT_EQ(view.take(), std::vector<std::string>{step.then}) << step.at.count();
  }
}

// Four endings within 300ms lead to the stopped page. A committed document does not wipe out the
// recent endings, so one more at 1s brings the stopped page back without a further round of
// delayed reloads.
TEST(PageRecovery, ReloadFromTheStoppedPageThatEndsAgainStopsAtOnce) {
  FakeView view;
  const auto start = Clock::time_point{} + 1000h;
  const std::string page = "http://127.0.0.1:4000/studio/deep?x=1";
  for (int i = 0; i < 4; ++i) {
    view.recovery->content_process_ended(start + i * 100ms, page);
    view.run_timers();
  }
  EXPECT_EQ(view.done.back(), stopped);
  view.recovery->document_committed(page);  // the Reload button
  view.recovery->content_process_ended(start + 1s, page);
  EXPECT_TRUE(view.timers.empty());
  EXPECT_EQ(view.done.back(), stopped);
}

// The view is on the own page at this point, so a plain reload would not bring back what the user
// wanted. The policy loads the remembered address instead, and at once.
TEST(PageRecovery, AnEndingUnderTheUnreachablePageRetriesTheFailedAddress) {
  FakeView view;
  view.recovery->load_failed({Reason::no_connection, "http://127.0.0.1:4000/other", ""});
  view.take();
  view.recovery->content_process_ended(Clock::now(), platform::own_page_url);
  EXPECT_EQ(view.take(), std::vector<std::string>{"load http://127.0.0.1:4000/other"});
}

// A failed load replaces nothing that works, and the own page is only ever
// about a studio address.
TEST(PageRecovery, AFailedLoadLeavesAShownPageAndOnlyTheStudioGetsTheOwnPage) {
  struct Case {
    std::string name;
    std::optional<std::string> shown;  // the document committed before, if any
    bool process_ended;                // ...and its content process ended since
    std::string failed;
    // Empty means that the view is left as it is.
    std::vector<std::string> then;
  };
  const std::string foreign = "http://127.0.0.1:9000/help";
  // What counts is whether a working document is on screen. With one there, a failure changes
  // nothing. With none, or after its process ended, a studio address gets the unreachable page,
  // while a foreign address leads back to the studio's home.
  const std::vector<Case> cases = {
      {"studio link to a site that is down", home, false, foreign, {}},
      {"mailto link from the studio", home, false, "mailto:someone@example.com", {}},
      {"studio reloaded while its server is down", home, false, home, {}},
      {"link on a foreign page to a site that is down", foreign, false, "http://127.0.0.1:9001/", {}},
      {"studio unreachable at start", std::nullopt, false, home, {unreachable}},
      {"studio reloaded after its process ended", home, true, home, {unreachable}},
      {"foreign page reloaded after its process ended",
       foreign,
       true,
       foreign,
       {std::string("load ") + home}},
  };
  for (const auto& c : cases) {
    FakeView view;
    if (c.shown) view.recovery->document_committed(*c.shown);
    if (c.process_ended) {
      view.recovery->content_process_ended(Clock::now(), *c.shown);
      // Drops the reload that the ending itself caused, so that only the reaction to the failed
      // load is compared.
      view.take();
    }
    view.recovery->load_failed({Reason::no_connection, c.failed, "Could not connect"});
    EXPECT_EQ(view.take(), c.then) << c.name;
  }
}

// The link on the stopped page leads to the studio, and the foreign address must not appear
// anywhere in the page.
TEST(PageRecovery, TheStoppedPageOfAForeignPageLeadsToTheStudio) {
  FakeView view;
  const auto start = Clock::time_point{} + 1000h;
  for (int i = 0; i < 4; ++i) {
    view.recovery->content_process_ended(start + i * 100ms, "http://127.0.0.1:9000/evil");
    view.run_timers();
  }
  EXPECT_EQ(view.done.back(), stopped);
  EXPECT_NE(view.last_page.find(std::string("href=\"") + home + "\""), std::string::npos);
  EXPECT_EQ(view.last_page.find("9000"), std::string::npos);
}

// The address, the application name and the engine's message all go into HTML, so each must arrive
// escaped. The address contains both kinds of quote, angle brackets and an ampersand, because it
// is used as text and inside an href attribute.
TEST(OwnPages, SayWhatHappenedAndEscapeWhatCameFromOutside) {
  const PageFacts facts{"Studio <One>", "data:image/png;base64,iVBO"};
  const std::string address = "http://127.0.0.1:1/\"><script>alert(1)</script>&x='";
  const std::string escaped =
      "http://127.0.0.1:1/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;x=&#39;";
  struct Case {
    Reason reason;
    std::string says;
  };
  const std::vector<Case> cases = {
      {Reason::no_connection, "There is no connection to the server."},
      {Reason::timeout, "The server did not answer in time."},
      {Reason::certificate, "certificate is not valid"},
      {Reason::other, "The page could not be loaded."},
  };
  for (const auto& c : cases) {
    const std::string html = unreachable_page(facts, {c.reason, address, "<b>engine</b>"}, 4s);
    EXPECT_NE(html.find(c.says), std::string::npos) << html;
    EXPECT_NE(html.find("<code>" + escaped + "</code>"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"" + escaped + "\">Retry</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("Trying again in 4 seconds"), std::string::npos) << html;
    EXPECT_NE(html.find("Studio &lt;One&gt;"), std::string::npos);
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBO\""), std::string::npos);
    // The raw tags must be absent altogether, not merely present in escaped form somewhere else.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
  }
  const std::string other = unreachable_page(facts, {Reason::other, address, "Unsupported scheme"}, 60s);
  // For the reason "other", the engine's own message is shown, as the general sentence says
  // little.
  EXPECT_NE(other.find("Unsupported scheme"), std::string::npos);
  // 60s is written as a minute, in the singular.
  EXPECT_NE(other.find("Trying again in 1 minute,"), std::string::npos);
  // The stopped page escapes its address in the same way, but its link says Reload instead of
  // Retry.
  const std::string stopped_html = stopped_page(facts, address);
  EXPECT_NE(stopped_html.find("href=\"" + escaped + "\">Reload</a>"), std::string::npos);
  EXPECT_EQ(stopped_html.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace lomir::shell
