// Menus built, changed and shown by sequences of commands, as a page would
// send them. Each input line is `<command>\t<JSON payload>`, the command
// without its `plugin:menu|` prefix; "$0" to "$9" in a payload stand for
// the resource id of the first to tenth menu entity the sequence created.
// Every answer is checked like any bridge answer; the page's resource table
// is emptied at the end so runs do not pile up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "fuzz/bridge_session.hpp"

namespace {

lomir::platform::SchemeRequest menu_call(std::string_view command, std::string_view body) {
  lomir::platform::SchemeRequest request;
  request.method = "POST";
  request.uri =
      "ipc://localhost/plugin%3A" + std::string(command.find('|') == std::string_view::npos ? "menu%7C" : "");
  for (char c : command) request.uri += c == '|' ? std::string("%7C") : std::string(1, c);
  request.headers = lomir::fuzz::session().standard_headers();
  request.body.assign(body.begin(), body.end());
  return request;
}

std::string with_ids(std::string_view body, const std::vector<std::uint32_t>& rids) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '$' && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '9') {
      std::size_t n = std::size_t(body[++i] - '0');
      out += n < rids.size() ? std::to_string(rids[n]) : "0";
    } else {
      out.push_back(body[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint32_t> rids;
  for (std::size_t at = 0; at < input.size();) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(at, end - at);
    at = end + 1;
    std::size_t tab = line.find('\t');
    std::string_view command = line.substr(0, tab);
    std::string_view body = tab == std::string_view::npos ? std::string_view("{}") : line.substr(tab + 1);
    if (command.find_first_of("\r\n/?#%") != std::string_view::npos) continue;
    auto answer = lomir::fuzz::checked_scheme_call(menu_call(command, with_ids(body, rids)));
    if (command != "new" || !answer || answer->header("Shell-Response") != "ok") continue;
    auto made = answer->json();
    if (!made.is_array() || made.as_array().empty()) continue;
    boost::system::error_code error;
    auto rid = made.as_array()[0].to_number<std::uint32_t>(error);
    if (!error) rids.push_back(rid);
  }
  // Every entity the sequence was handed (by `new`, `items`, `get`, ...) goes.
  lomir::fuzz::end_input();
  return 0;
}
