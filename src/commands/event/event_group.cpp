/*
 * Lets a page listen for events, stop listening and emit them through the application's event hub.
 * Each command pairs an argument struct, whose fields table binds JSON keys to members and
 * readers, with a handler that gets the filled struct. The handler passes the arguments on and
 * turns the outcome into an answer: the new listener's id for listen, JSON null for the rest. The
 * group also supplies a script for pages.
 */
#include "commands/event/event_group.hpp"

#include "bridge/arguments.hpp"
#include "commands/embedded_scripts.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {
using bridge::Answer;
using bridge::arg;
using bridge::Invocation;
using bridge::with_args;

// There are two ways to fail: a value that is not a string keeps the error of as_string, and a
// string that is no valid event name gets the fixed text.
Result<std::string> read_event_name(const boost::json::value& v) {
  auto name = json::as_string(v);
  if (!name) return name;
  if (!shell::is_valid_event_name(*name)) return fail(std::string(shell::invalid_event_name_text));
  return name;
}

// A missing payload and an explicit null both come out as the text null, so the hub is given JSON
// text in either case.
std::string payload_json(const std::optional<boost::json::value>& payload) {
  return payload ? json::dump(*payload) : std::string("null");
}

Result<boost::json::value> read_any(const boost::json::value& v) { return v; }

struct ListenArgs {
  std::string event;
  shell::EventTarget target;
  std::uint32_t handler = 0;
  static constexpr auto fields = std::tuple{arg<&ListenArgs::event>("event", read_event_name),
                                            arg<&ListenArgs::target>("target", shell::EventTarget::from_json),
                                            arg<&ListenArgs::handler>("handler", json::as_u32)};
};

struct UnlistenArgs {
  std::string event;
  // The page's key for this is eventId, unlike the member's name.
  std::uint32_t event_id = 0;
  static constexpr auto fields = std::tuple{arg<&UnlistenArgs::event>("event", read_event_name),
                                            arg<&UnlistenArgs::event_id>("eventId", json::as_u32)};
};

struct EmitArgs {
  std::string event;
  std::optional<boost::json::value> payload;
  static constexpr auto fields = std::tuple{arg<&EmitArgs::event>("event", read_event_name),
                                            arg<&EmitArgs::payload>("payload", read_any)};
};

// `target` first: a bad target is the answer even when the name is bad too.
struct EmitToArgs {
  shell::EventTarget target;
  std::string event;
  std::optional<boost::json::value> payload;
  static constexpr auto fields = std::tuple{arg<&EmitToArgs::target>("target", shell::EventTarget::from_json),
                                            arg<&EmitToArgs::event>("event", read_event_name),
                                            arg<&EmitToArgs::payload>("payload", read_any)};
};

Result<Answer> listen(Invocation& i, const ListenArgs& args) {
  // The label comes from the invocation, not from the arguments, so a page cannot listen in
  // another web view's name.
  auto id = i.app().events().listen(i.webview()->label, args.event, args.target, args.handler);
  if (!id) return std::unexpected(id.error());
  return Answer(boost::json::value(*id));
}

Result<Answer> unlisten(Invocation& i, const UnlistenArgs& args) {
  // No outcome is read here, so the page is not told whether the id matched a listener.
  i.app().events().unlisten(args.event, args.event_id);
  return Answer(boost::json::value());
}

Result<Answer> emit(Invocation& i, const EmitArgs& args) {
  auto sent = i.app().events().emit(args.event, payload_json(args.payload));
  if (!sent) return std::unexpected(sent.error());
  return Answer(boost::json::value());
}

Result<Answer> emit_to(Invocation& i, const EmitToArgs& args) {
  auto sent = i.app().events().emit_to(args.target, args.event, payload_json(args.payload));
  if (!sent) return std::unexpected(sent.error());
  return Answer(boost::json::value());
}
}  // namespace

std::shared_ptr<bridge::CommandGroup> make_event_group() {
  auto group = std::make_shared<bridge::CommandTable>("event");
  // The page drops a listener's callback before it unlistens.
  group->scripts([](const shell::App&, const std::string&) {
    return std::vector<std::string>{std::string(embedded::event_js)};
  });
  using enum bridge::DefaultGrant;
  group->async("listen", with_args<ListenArgs>(listen), granted)
      .async("unlisten", with_args<UnlistenArgs>(unlisten), granted)
      .async("emit", with_args<EmitArgs>(emit), granted)
      .async("emit_to", with_args<EmitToArgs>(emit_to), granted);
  return group;
}

}  // namespace lomir::commands
