// The main loop's inbox on a real GLib default context: the order one thread
// gives, texts joined only where they meet at the tail, and running at once
// only on the loop's thread with nothing ahead.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/glib/post_queue.hpp"

namespace lomir::platform::glib {
namespace {

// Runs the default context until `done` holds, or a generous minute passes.
template <typename Done>
void run_loop_until(Done done) {
  struct State {
    GMainLoop* loop;
    Done* done;
    gint64 deadline;
  } state{g_main_loop_new(nullptr, FALSE), &done, g_get_monotonic_time() + 60 * G_USEC_PER_SEC};
  g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (!(*s->done)() && g_get_monotonic_time() < s->deadline) return G_SOURCE_CONTINUE;
        g_main_loop_quit(s->loop);
        return G_SOURCE_REMOVE;
      },
      &state);
  g_main_loop_run(state.loop);
  g_main_loop_unref(state.loop);
}

TEST(PostQueue, KeepsEachThreadsOrderAndJoinsTextsOnlyAtTheTail) {
  auto queue = std::make_shared<PostQueue>();
  std::vector<std::string> runs;
  const int sink_a = 0, sink_b = 0;
  const auto text_run = [&runs](const char* sink) {
    return [&runs, sink](std::vector<std::string> texts) {
      std::string run = sink;
      for (const auto& text : texts) run += " " + text;
      runs.push_back(run);
    };
  };
  std::thread worker([&] {
    queue->run_or_post_text(&sink_a, "a1", text_run("A"));
    queue->run_or_post_text(&sink_a, "a2", text_run("A"));
    queue->run_or_post([&runs] { runs.push_back("task"); });
    queue->run_or_post_text(&sink_a, "a3", text_run("A"));
    queue->run_or_post_text(&sink_b, "b1", text_run("B"));
    queue->run_or_post_text(&sink_a, "a4", text_run("A"));
    queue->post([&runs] { runs.push_back("last"); });
  });
  worker.join();
  EXPECT_TRUE(runs.empty()) << "nothing runs off the loop's thread";
  run_loop_until([&] { return runs.size() == 6; });
  EXPECT_EQ(runs, (std::vector<std::string>{"A a1 a2", "task", "A a3", "B b1", "A a4", "last"}));
}

TEST(PostQueue, RunsAtOnceOnlyOnTheLoopsThreadWithNothingAhead) {
  auto queue = std::make_shared<PostQueue>();
  std::vector<std::string> order;
  bool finished = false;
  // Off the loop (no owner of the context yet) the task waits for the loop.
  queue->run_or_post([&] { order.push_back("queued before the loop"); });
  EXPECT_TRUE(order.empty());
  struct Scene {
    PostQueue* queue;
    std::vector<std::string>* order;
    bool* finished;
  } scene{queue.get(), &order, &finished};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto [q, o, f] = *static_cast<Scene*>(data);
        q->run_or_post([o] { o->push_back("at once"); });
        o->push_back("after the call");
        // From inside a drained task, a new task goes behind what is queued.
        q->post([q, o, f] {
          q->post([o] { o->push_back("queued behind"); });
          q->run_or_post([o, f] {
            o->push_back("from a task");
            *f = true;
          });
        });
        return G_SOURCE_REMOVE;
      },
      &scene);
  run_loop_until([&] { return finished; });
  EXPECT_EQ(order, (std::vector<std::string>{"queued before the loop", "at once", "after the call",
                                             "queued behind", "from a task"}));
}

TEST(PostQueue, ClosedQueueRunsNothing) {
  auto queue = std::make_shared<PostQueue>();
  bool ran = false;
  queue->close();
  queue->run_or_post([&] { ran = true; });
  queue->run_or_post_text(queue.get(), "x", [&](std::vector<std::string>) { ran = true; });
  run_loop_until([] { return true; });
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lomir::platform::glib
