#pragma once
// The bridge's own scripts placed into every page's main frame at document
// start: its half in the page (globals, callbacks, transport, event
// delivery) and the scripts that settle trust. Each command group adds its
// own after them (CommandGroup::page_scripts).
#include <string>
#include <string_view>
#include <vector>

namespace lomir::bridge {

// The page hands a message to the shell by dispatching this DOM event on its
// window with the message text as `detail`; the relay picks it up.
inline constexpr std::string_view page_message_event = "lomir:ipc-message";
// Name of the command the page calls to fetch a large channel payload.
inline constexpr std::string_view channel_fetch_command = "plugin:__SHELL_CHANNEL__|fetch";

struct PageScriptInputs {
  std::string invoke_key;         // 20-char Z85 key of this run, for local documents
  std::string remote_key;         // the same form, for every other document
  std::string window_label;       // e.g. "main"
  std::string webview_label;      // e.g. "main"
  bool freeze_prototype = false;  // Object.freeze(Object.prototype) first in the core
  std::string os_name = "linux";  // host system name the transport carries
  std::string pattern_json = R"({"pattern":"brownfield"})";
};

// Replaces every `__LOMIR_<NAME>__` token of `script` with its value. Tokens
// without a value stay as they are.
std::string substitute(std::string_view script,
                       const std::vector<std::pair<std::string_view, std::string>>& values);

// `JSON.parse('<json text>')` with backslashes and single quotes escaped, so
// any JSON text becomes a script expression for its value.
std::string json_parse_literal(std::string_view json_text);
// The same for a string: a script expression for `text`.
std::string json_string_literal(std::string_view text);

// The transport script, with the keys, host system name and fetch command
// set. A document takes `invoke_key` when the web view settled it local
// (platform::local_page_flag) and `remote_key` otherwise, so a page that is
// not the studio never holds the key the studio's calls are trusted by.
std::string render_transport_script(std::string_view invoke_key, std::string_view remote_key,
                                    std::string_view os_name = "linux");

// The scripts that settle what a document is trusted with, for documents
// that are local where `local_page_test` (a script condition) holds: the
// main world's first, which settles platform::local_page_flag; the relay of
// page messages and the watch of the top document's own navigations, for
// the web view's isolated world.
struct TrustScripts {
  std::string local_page_flag;
  std::string relay;
  std::string navigation_watch;
};
TrustScripts render_trust_scripts(std::string_view local_page_test);

// The bridge's main-world scripts for one web view, in injection order:
// message port, base, transport, metadata, core.
std::vector<std::string> render_page_scripts(const PageScriptInputs& inputs);

}  // namespace lomir::bridge
