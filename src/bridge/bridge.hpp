#pragma once
// The shell side of the page bridge: both transports in, key check, access
// check, group dispatch, and the answer back out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/access.hpp"
#include "bridge/command_registry.hpp"
#include "bridge/in_flight.hpp"
#include "bridge/message_order.hpp"
#include "bridge/request.hpp"
#include "config/command_name.hpp"
#include "platform/platform.hpp"
#include "shell/app.hpp"

namespace lomir::bridge {

class Bridge {
 public:
  // Hands every run event and ended page on to the groups.
  explicit Bridge(shell::App& app);

  CommandRegistry& groups() { return groups_; }
  // The access tables, resolved from the catalogue of the registered groups
  // once they are all in; nothing is allowed before.
  AccessControl& access() { return access_; }

  // Wires the transports and page scripts into every web view the app builds.
  shell::WebViewHooks webview_hooks();

  void handle_scheme_request(const std::string& webview_label, platform::SchemeRequest request,
                             platform::SchemeResponder respond);
  void handle_message(const std::string& webview_label, platform::PageMessage message, std::string page_url);
  // The key given to documents that are not local: a call carrying it is
  // taken, but always judged as coming from a remote page.
  const std::string& remote_key() const { return remote_key_; }
  // Scheme requests of `webview_label` not answered yet.
  std::size_t requests_in_flight(const std::string& webview_label) const {
    return in_flight_.held(webview_label);
  }

 private:
  enum class KeyKind { local, remote };
  // Which of this run's keys `key` is; none, with a diagnostic line naming
  // the call (its `command`, or a message when not known yet), when it is neither.
  std::optional<KeyKind> key_kind(std::string_view key, std::optional<std::string_view> command);
  void report_key_mismatch(std::string_view call);
  // Whether the request speaks for a local page: this run's own key and a local origin.
  bool is_local(const BridgeRequest& request, KeyKind key) const;
  // Whether a message's document is local by its URL alone.
  bool is_local_page(std::string_view page_url) const;
  // What a request's name and origin alone decide, before its body is read:
  // the group and command it names, parsed here once for the whole call, or
  // the refusal it gets (not allowed by the access tables, or no such command).
  Result<config::CommandName> admit(const BridgeRequest& request, const shell::WebViewEntry& webview,
                                    bool local) const;
  // Runs command `name` of one decoded request for `webview` whose key and
  // access are settled; `responder` gets the one answer.
  void run(std::shared_ptr<BridgeRequest> request, config::CommandName name,
           std::shared_ptr<shell::WebViewEntry> webview, std::function<void(BridgeReply)> responder);
  // What a message comes to: its key is found before anything else of it is
  // parsed, and a message with a wrong key (nothing) goes no further. Any thread.
  std::optional<Result<BridgeRequest>> judge_message(std::string_view message, std::string_view page_url);
  void answer_message(const std::string& webview_label, Result<BridgeRequest> decoded);

  shell::App& app_;
  std::mutex mismatch_mutex_;
  std::chrono::steady_clock::time_point mismatch_window_;  // start of the current second
  std::uint64_t mismatch_lines_ = 0;                       // lines written in it
  std::uint64_t mismatches_unreported_ = 0;
  AccessControl access_;
  CommandRegistry groups_;
  std::string remote_key_;
  InFlightLimit in_flight_;
  MessageOrder messages_;
};

}  // namespace lomir::bridge
