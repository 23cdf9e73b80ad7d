/*
 * Registers the event commands as lambdas that fetch their own arguments from the invocation one
 * by one. Each step returns at once on an error, so the first bad argument in reading order
 * decides the answer, and the application's event hub is reached only when all of them passed.
 * Listen answers with the listener's id, the others with null.
 */
#include "commands/event_group.hpp"

#include "bridge/invocation.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {
using bridge::Answer;
using bridge::Invocation;

Result<std::string> read_event_name(const boost::json::value& v) {
  auto name = json::as_string(v);
  if (!name) return name;
  if (!shell::is_valid_event_name(*name)) return fail(std::string(shell::invalid_event_name_text));
  return name;
}

std::string payload_json(const std::optional<boost::json::value>& payload) {
  return payload ? json::dump(*payload) : std::string("null");
}

Result<boost::json::value> read_any(const boost::json::value& v) { return v; }
}  // namespace

std::shared_ptr<bridge::CommandGroup> make_event_group() {
  auto group = std::make_shared<bridge::CommandTable>("event");
  group->async("listen", [](Invocation& i) -> Result<Answer> {
    auto event = i.required("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    auto target = i.required("target", shell::EventTarget::from_json);
    if (!target) return std::unexpected(target.error());
    auto handler = i.required("handler", json::as_u32);
    if (!handler) return std::unexpected(handler.error());
    // The web view is the caller's own; the page chooses only the event, target and handler.
    auto id = i.app().events().listen(i.webview()->label, *event, *target, *handler);
    if (!id) return std::unexpected(id.error());
    return Answer(boost::json::value(*id));
  });
  group->async("unlisten", [](Invocation& i) -> Result<Answer> {
    // The name is checked here too, so a malformed one is an error rather than a request that
    // quietly matches nothing.
    auto event = i.required("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    auto id = i.required("eventId", json::as_u32);
    if (!id) return std::unexpected(id.error());
    i.app().events().unlisten(*event, *id);
    return Answer(boost::json::value());
  });
  group->async("emit", [](Invocation& i) -> Result<Answer> {
    auto event = i.required("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    // There are two layers: the result says whether reading worked, the optional inside it whether
    // a payload was given. Leaving it out is no error.
    auto payload = i.optional("payload", read_any);
    if (!payload) return std::unexpected(payload.error());
    auto sent = i.app().events().emit(*event, payload_json(*payload));
    if (!sent) return std::unexpected(sent.error());
    return Answer(boost::json::value());
  });
  group->async("emit_to", [](Invocation& i) -> Result<Answer> {
    // The target is read before the name, so when both are bad the page hears about the target.
    auto target = i.required("target", shell::EventTarget::from_json);
    if (!target) return std::unexpected(target.error());
    auto event = i.required("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    auto payload = i.optional("payload", read_any);
    if (!payload) return std::unexpected(payload.error());
    auto sent = i.app().events().emit_to(*target, *event, payload_json(*payload));
    if (!sent) return std::unexpected(sent.error());
    return Answer(boost::json::value());
  });
  return group;
}

}  // namespace lomir::commands
