#pragma once
// A web view's requests to the schemes it registered: each is gathered for
// its handler, its body read in turn, and its answer handed to the engine.
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/webkitgtk/webkit_api.hpp"

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

class SchemeRequests : public std::enable_shared_from_this<SchemeRequests> {
 public:
  SchemeRequests(std::shared_ptr<glib::PostQueue> queue, std::string label,
                 std::vector<std::pair<std::string, SchemeHandler>> handlers);
  SchemeRequests(const SchemeRequests&) = delete;
  SchemeRequests& operator=(const SchemeRequests&) = delete;

  // Hands `request` to the handler of its scheme, or fails it. Main thread.
  void handle(WebKitURISchemeRequest* request);
  // The view is gone: nothing more is read or answered. Main thread.
  void close() { open_ = false; }
  bool open() const { return open_; }

 private:
  // Bodies are read one at a time, in the order their requests came, so
  // that calls reach the shell in that order.
  struct BodyReadTurn {
    glib::GObjectRef<GInputStream> stream;  // null: no body
    SchemeBodyReceiver receive;
  };
  void read_body_in_turn(glib::GObjectRef<GInputStream> body, SchemeBodyReceiver receive);
  void read_next_body();

  std::shared_ptr<glib::PostQueue> queue_;
  std::string label_;
  std::vector<std::pair<std::string, SchemeHandler>> handlers_;  // registration order
  bool open_ = true;
  std::deque<BodyReadTurn> body_reads_;  // in arrival order
  bool reading_body_ = false;            // the first of body_reads_ is being read
  bool starting_reads_ = false;          // read_next_body's loop is running
};

}  // namespace lomir::platform::webkitgtk
