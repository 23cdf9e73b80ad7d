#pragma once
// The shell side of the page bridge: both transports in, key check, access
// check, group dispatch, and the answer back out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/access.hpp"
#include "bridge/command_registry.hpp"
#include "bridge/request.hpp"
#include "platform/platform.hpp"
#include "shell/app.hpp"

namespace lomir::bridge {

class Bridge {
 public:
  // Hands every run event and ended page on to the groups.
  Bridge(shell::App& app, config::AccessTables tables);

  CommandRegistry& groups() { return groups_; }

  // Wires the transports and page scripts into every web view the app builds.
  shell::WebViewHooks webview_hooks();

  void handle_scheme_request(const std::string& webview_label, platform::SchemeRequest request,
                             platform::SchemeResponder respond);
  void handle_message(const std::string& webview_label, std::string_view message, std::string_view page_url);
  // Runs one decoded request for `webview`; `responder` gets the one answer.
  void dispatch(std::shared_ptr<BridgeRequest> request, std::shared_ptr<shell::WebViewEntry> webview,
                std::function<void(BridgeReply)> responder);

 private:
  // False, with a diagnostic line, when the request does not carry this run's key.
  bool accepts_key(const BridgeRequest& request);
  void report_key_mismatch(const std::string& command);

  shell::App& app_;
  std::mutex mismatch_mutex_;
  std::chrono::steady_clock::time_point mismatch_window_;  // start of the current second
  std::uint64_t mismatch_lines_ = 0;                       // lines written in it
  std::uint64_t mismatches_unreported_ = 0;
  AccessControl access_;
  CommandRegistry groups_;
  std::string transport_script_;
};

}  // namespace lomir::bridge
