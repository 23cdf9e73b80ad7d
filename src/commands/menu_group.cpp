/*
 * Implements the menu commands of the bridge and keeps the application's menu bar in step with the
 * menu entities pages create. A command decodes its JSON arguments, finds or builds entities
 * through the calling webview's resource table, changes them, and calls refresh, which hands the
 * bar a new snapshot if the changed entity is part of the current menu. Clicks come back as
 * tokens: activate finds the entity and posts a menu event, and MenuGroup forwards that event's id
 * to the channel registered for it. The application menu state is shared through a weak table, so
 * the bar's callback and the group have to hold it.
 */
#include "commands/menu_group.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>

#include "bridge/channel.hpp"
#include "bridge/invocation.hpp"
#include "bridge/request.hpp"
#include "commands/geometry_json.hpp"
#include "commands/image_arg.hpp"
#include "shell/menu_model.hpp"
#include "shell/worker_pool.hpp"
#include "util/json.hpp"

namespace lomir::commands {
namespace {

using boost::json::value;
using shell::MenuEntity;
using shell::MenuKind;
using shell::MenuPtr;

// The answer when a kind is well formed but not accepted by the command, unlike the "unknown
// variant" error of read_kind.
constexpr std::string_view kUnexpectedKind = "unexpected menu item kind";

// ---- the application menu and its bar ---------------------------------------

// The application menu state of each application object, kept apart from the
// app's shared state records (whose set and order startup fixes). The bar's
// activation and the menu group own it, so it ends with its application.
std::mutex states_mutex;
// Keyed by the application's address. An entry stays behind as an expired pointer once its state
// is gone, and menu_state refills it on the next call.
std::map<const shell::App*, std::weak_ptr<shell::AppMenuState>> states;

// Gives the live state of `app`, or makes one when there is none or `fresh` is set. The table
// holds it weakly, so the caller must keep the result or pass it to an owner; otherwise the next
// call starts again with an empty state. With `fresh`, earlier holders keep the old state while
// later calls see the new one.
std::shared_ptr<shell::AppMenuState> menu_state(shell::App& app, bool fresh = false) {
  std::lock_guard lock(states_mutex);
  auto& slot = states[&app];
  auto state = slot.lock();
  if (!state || fresh) {
    state = std::make_shared<shell::AppMenuState>();
    slot = state;
  }
  return state;
}

// Declared ahead because activate and sync_bar refer to each other: the bar's callback runs
// activate, which may have to rebuild the bar.
void sync_bar(shell::App& app);

// A chosen entry of `root`: a check item flips first; the event goes through the loop.
void activate(shell::App& app, const MenuPtr& root, std::uint64_t token) {
  // The bar passes a root it holds weakly, so null means that menu has already been destroyed.
  if (!root) return;
  auto entity = root->find_token(token);
  // An entry may have left the tree since it was shown, so a token can find nothing. Predefined
  // entries and containers produce no menu event either.
  if (!entity || entity->kind() == MenuKind::predefined || entity->is_container()) return;
  // The flip happens before the post, so whoever handles the event already reads the new checked
  // state.
  if (entity->kind() == MenuKind::check) entity->set_checked(!entity->checked());
  // The task holds shared pointers to root and entity, which keeps them alive until it runs even
  // if the page lets go of them in between. The id is copied into the task as well.
  app.platform().post([&app, root, entity, id = entity->id()] {
    if (entity->kind() == MenuKind::check) {
      // A check item may have been clicked in a popup. The bar is rebuilt only if the item also
      // sits in the current application menu.
      if (auto current = menu_state(app)->current(); current && current->contains(*entity)) sync_bar(app);
    }
    app.deliver_menu_event(id);
  });
}

// Replaces the whole bar with a snapshot of the current menu's children, or with an empty bar when
// no menu is installed. Later changes to entities do not reach the bar by themselves, so each
// change needs another call.
void sync_bar(shell::App& app) {
  auto state = menu_state(app);
  auto current = state->current();
  // The callback holds the menu weakly but the state strongly: the bar must not keep a replaced
  // menu alive, yet its callback is one of the owners that keep the state from expiring in the
  // table.
  std::weak_ptr<MenuEntity> weak = current;
  app.platform().set_menu_bar(
      current ? current->snapshot_children() : std::vector<platform::MenuEntry>{},
      [&app, weak, state](std::uint64_t token) { activate(app, weak.lock(), token); });
}

// Hands the bar the new tree when `changed` is part of it.
void refresh(shell::App& app, const MenuEntity& changed) {
  // contains is also true for the menu itself, so a command that changed a container can pass that
  // container as `changed`.
  auto current = menu_state(app)->current();
  if (current && current->contains(changed)) sync_bar(app);
}

shell::DefaultMenuFacts default_facts(shell::App& app) {
  const auto& ctx = app.context();
  return {ctx.package.name, ctx.package.version.text(), ctx.settings.copyright, ctx.settings.publisher};
}

// ---- argument readers ---------------------------------------------------------

constexpr std::pair<std::string_view, MenuKind> kKinds[] = {
    {"Menu", MenuKind::menu},   {"MenuItem", MenuKind::item}, {"Predefined", MenuKind::predefined},
    {"Submenu", MenuKind::submenu}, {"Check", MenuKind::check}, {"Icon", MenuKind::icon}};

// Matches the exact spelling, case included: "MenuItem" is accepted, "menuitem" is not. The
// accepted names are repeated in the error text and have to follow the table.
Result<MenuKind> read_kind(const value& v) {
  auto text = json::as_string(v);
  if (!text) return std::unexpected(text.error());
  for (const auto& [name, kind] : kKinds)
    if (name == *text) return kind;
  return fail(fmt::format(
      "unknown variant `{}`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, "
      "`Icon`",
      *text));
}

// Counts through the enum's numbers, so it relies on bring_all_to_front being the last enumerator.
std::string predefined_names() {
  std::string out;
  for (auto a = 0; a <= int(platform::PredefinedAction::bring_all_to_front); ++a)
    out += fmt::format("{}`{}`", a ? ", " : "", shell::predefined_name(platform::PredefinedAction(a)));
  return out;
}

template <typename T>
using Opt = std::optional<T>;

// A member of `obj` read by `read`; null counts as absent.
template <typename Read>
auto member(const boost::json::object& obj, std::string_view key, Read read)
    -> Result<Opt<typename decltype(read(std::declval<const value&>()))::value_type>> {
  using T = typename decltype(read(std::declval<const value&>()))::value_type;
  // Three outcomes have to be told apart: an error for a member of the wrong type, an empty
  // optional for an absent or null one, and the value otherwise. Callers therefore test twice,
  // first the Result and then the optional.
  auto it = obj.find(key);
  if (it == obj.end() || it->value().is_null()) return Opt<T>();
  auto got = read(it->value());
  if (!got) return std::unexpected(got.error());
  return Opt<T>(std::move(*got));
}

Result<std::vector<std::string>> read_strings(const value& v) { return json::as_list(v, json::as_string); }

// An about record as decoded. The icon stays apart from `info` until make_predefined can resolve
// it against the page's resource table.
struct AboutArg {
  platform::AboutInfo info;
  Opt<ImageArg> icon;
};

// Reads an about record and stops at the first member of the wrong type; absent members keep the
// defaults of AboutInfo.
Result<AboutArg> read_about(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "struct AboutMetadata"));
  const auto& o = v.get_object();
  AboutArg about;
  auto& i = about.info;
  const std::pair<std::string_view, Opt<std::string>*> texts[] = {
      {"name", &i.name},       {"version", &i.version}, {"shortVersion", &i.short_version},
      {"comments", &i.comments}, {"copyright", &i.copyright}, {"license", &i.license},
      {"website", &i.website}, {"websiteLabel", &i.website_label}, {"credits", &i.credits}};
  for (const auto& [key, slot] : texts) {
    auto got = member(o, key, json::as_string);
    if (!got) return std::unexpected(got.error());
    *slot = std::move(*got);
  }
  auto authors = member(o, "authors", read_strings);
  if (!authors) return std::unexpected(authors.error());
  if (*authors) i.authors = std::move(**authors);
  auto icon = member(o, "icon", read_image_arg);
  if (!icon) return std::unexpected(icon.error());
  about.icon = std::move(*icon);
  return about;
}

// `about` is empty for every action but About, and also for {"About": null}.
struct PredefinedArg {
  platform::PredefinedAction action;
  Opt<AboutArg> about;
};

// Accepts a bare name such as "Copy" or an object with exactly one member such as {"Copy": null}.
// An object with two members is a type mismatch, even if both names are known.
Result<PredefinedArg> read_predefined(const value& v) {
  auto unknown = [](std::string_view name) {
    return fail(fmt::format("unknown variant `{}`, expected one of {}", name, predefined_names()));
  };
  if (v.is_string()) {
    auto action = shell::predefined_from_name(v.get_string());
    if (!action) return unknown(v.get_string());
    // The bare string form has no room for the record About can carry, so About has to come as an
    // object.
    if (*action == platform::PredefinedAction::about)
      return fail("invalid type: unit variant, expected newtype variant");
    return PredefinedArg{*action, std::nullopt};
  }
  if (v.is_object() && v.get_object().size() == 1) {
    const auto& [key, inner] = *v.get_object().begin();
    auto action = shell::predefined_from_name(key);
    if (!action) return unknown(key);
    if (*action == platform::PredefinedAction::about) {
      if (inner.is_null()) return PredefinedArg{*action, std::nullopt};
      auto about = read_about(inner);
      if (!about) return std::unexpected(about.error());
      return PredefinedArg{*action, std::move(*about)};
    }
    // Past this point the action is not About, and a value other than null would be data that
    // nothing could use.
    if (!inner.is_null()) return std::unexpected(json::type_mismatch(inner, "unit variant"));
    return PredefinedArg{*action, std::nullopt};
  }
  return std::unexpected(json::type_mismatch(v, "enum PredefinedMenuItemKind"));
}

using IconArg = std::variant<std::string /* system icon */, ImageArg>;

// Tries the system icon names first, as "Add" or {"Add": null}, and then the image forms. A string
// that is no system name goes on to read_image_arg.
Result<IconArg> read_icon(const value& v) {
  if (v.is_string() && shell::is_system_icon(v.get_string())) return IconArg(std::string(v.get_string()));
  if (v.is_object() && v.get_object().size() == 1) {
    const auto& [key, inner] = *v.get_object().begin();
    if (inner.is_null() && shell::is_system_icon(key)) return IconArg(std::string(key));
  }
  auto image = read_image_arg(v);
  if (!image) return fail("data did not match any variant of untagged enum Icon");
  return IconArg(std::move(*image));
}

// Turns a decoded icon into the form MenuEntity takes. Image arguments are looked up in `table`,
// so this has to be the table of the page that sent them.
Result<shell::MenuIcon> resolve_icon(const IconArg& arg, const shell::ResourceTable& table) {
  if (auto* name = std::get_if<std::string>(&arg)) return shell::MenuIcon{shell::MenuIcon::SystemIcon{*name}};
  auto image = resolve_image(std::get<ImageArg>(arg), table);
  if (!image) return std::unexpected(image.error());
  return shell::MenuIcon{*image};
}

// Checks the number after the prefix but gives back the whole text, so "__CHANNEL__:7" stays as it
// is. entity_of cuts the prefix off again and relies on this check having passed.
Result<std::string> read_handler(const value& v) {
  auto text = json::as_string(v);
  if (!text) return text;
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!std::string_view(*text).starts_with(prefix) ||
      !bridge::parse_u32_text(std::string_view(*text).substr(prefix.size())))
    return fail(fmt::format("invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format",
                            *text));
  return text;
}

// One element of `items`, decoded before anything is created.
struct Spec {
  // `form` decides which members below count: rid and kind belong to `existing`, items to
  // `submenu`, checked to `check`. read_spec sets `text` for the last four forms, and entity_of
  // dereferences it without a test on that ground.
  enum class Form { existing, predefined, check, submenu, icon, item } form = Form::item;
  std::uint32_t rid = 0;
  MenuKind kind = MenuKind::item;
  Opt<PredefinedArg> predefined;
  Opt<std::string> id, text, accelerator, handler;
  bool enabled = true, checked = false;
  Opt<IconArg> icon;
  std::vector<Spec> items;
};

// Declared ahead because the elements of a submenu are specs themselves, which makes read_spec and
// read_specs call each other.
Result<std::vector<Spec>> read_specs(const value& v);

// The common optional members; false when one has the wrong type.
bool read_common(const boost::json::object& o, Spec& s, bool with_accelerator) {
  // Writes into `s` while reading, so a failed call may leave id and enabled set. That does not
  // mix up the forms, because the next try reads the same object and writes the same values again.
  auto id = member(o, "id", json::as_string);
  auto enabled = member(o, "enabled", json::as_bool);
  if (!id || !enabled) return false;
  s.id = std::move(*id);
  s.enabled = enabled->value_or(true);
  // Submenu specs are read without these two, since make_submenu takes no accelerator and a
  // submenu gets no click handler from its spec.
  if (with_accelerator) {
    auto acc = member(o, "accelerator", json::as_string);
    auto handler = member(o, "handler", read_handler);
    if (!acc || !handler) return false;
    s.accelerator = std::move(*acc);
    s.handler = std::move(*handler);
  }
  return true;
}

// Tries the forms in a fixed order and takes the first that fits: existing, predefined, check,
// submenu, icon, item. The order matters because the forms overlap. {"text": "A", "items": [],
// "icon": "Add"} fits submenu and icon and becomes a submenu, and {"text": "A", "checked": false}
// becomes a check item because `checked` is present, whatever its value.
Result<Spec> read_spec(const value& v) {
  Spec s;
  if (v.is_array() && v.get_array().size() == 2) {
    auto rid = json::as_u32(v.get_array()[0]);
    auto kind = read_kind(v.get_array()[1]);
    // The errors of both reads are dropped on purpose of the matching: an array that is no
    // reference fits no other form and ends in the common error below.
    if (rid && kind) {
      s.form = Spec::Form::existing;
      s.rid = *rid;
      s.kind = *kind;
      return s;
    }
  }
  if (v.is_object()) {
    const auto& o = v.get_object();
    auto text = member(o, "text", json::as_string);
    if (o.contains("item")) {
      auto item = member(o, "item", read_predefined);
      // Here `text` may be absent, since a predefined item has default texts, but it must not have
      // the wrong type. The other object forms require it.
      if (item && *item && text) {
        s.form = Spec::Form::predefined;
        s.predefined = std::move(*item);
        s.text = std::move(*text);
        return s;
      }
    }
    if (text && *text) {
      s.text = std::move(*text);
      auto checked = member(o, "checked", json::as_bool);
      // `*checked` asks whether the member was present and `**checked` is its value. Without it
      // the object can still be a submenu, icon or plain item.
      if (checked && *checked && read_common(o, s, true)) {
        s.form = Spec::Form::check;
        s.checked = **checked;
        return s;
      }
      // Reading the children recursively only decodes them; no entity exists until entity_of runs
      // on the finished spec.
      auto items = member(o, "items", read_specs);
      if (items && *items) {
        auto icon = member(o, "icon", read_icon);
        if (icon && read_common(o, s, false)) {
          s.form = Spec::Form::submenu;
          s.items = std::move(**items);
          s.icon = std::move(*icon);
          return s;
        }
      }
      auto icon = member(o, "icon", read_icon);
      // This form needs an icon that is present, while a submenu above takes one as optional.
      if (icon && *icon && read_common(o, s, true)) {
        s.form = Spec::Form::icon;
        s.icon = std::move(*icon);
        return s;
      }
      // The last and widest form: text plus the common members. Put earlier, it would also catch
      // check items, submenus and icon items.
      if (read_common(o, s, true)) {
        s.form = Spec::Form::item;
        return s;
      }
    }
  }
  return fail("data did not match any variant of untagged enum MenuItemPayloadKind");
}

Result<std::vector<Spec>> read_specs(const value& v) { return json::as_list(v, read_spec); }

// The options of "new" for all kinds together. cmd_new picks the members its kind uses and ignores
// the others.
struct Options {
  Opt<std::string> id, text, accelerator;
  Opt<bool> enabled, checked;
  Opt<PredefinedArg> item;
  Opt<IconArg> icon;
  Opt<std::vector<Spec>> items;
};

// Options are one plain record, not a choice of forms, so the first member of the wrong type is
// reported with its own error instead of a common one.
Result<Options> read_options(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "struct NewOptions"));
  const auto& o = v.get_object();
  Options out;
  auto id = member(o, "id", json::as_string);
  if (!id) return std::unexpected(id.error());
  auto text = member(o, "text", json::as_string);
  if (!text) return std::unexpected(text.error());
  auto acc = member(o, "accelerator", json::as_string);
  if (!acc) return std::unexpected(acc.error());
  auto enabled = member(o, "enabled", json::as_bool);
  if (!enabled) return std::unexpected(enabled.error());
  auto checked = member(o, "checked", json::as_bool);
  if (!checked) return std::unexpected(checked.error());
  auto item = member(o, "item", read_predefined);
  if (!item) return std::unexpected(item.error());
  auto icon = member(o, "icon", read_icon);
  if (!icon) return std::unexpected(icon.error());
  auto items = member(o, "items", read_specs);
  if (!items) return std::unexpected(items.error());
  return Options{std::move(*id), std::move(*text), std::move(*acc), *enabled, *checked,
                 std::move(*item), std::move(*icon), std::move(*items)};
}

// ---- the group ----------------------------------------------------------------

class MenuGroup final : public bridge::CommandTable {
 public:
  MenuGroup() : CommandTable("menu") {}

  // A menu event carries just an id, so the channel is found by id rather than by entity. When
  // several entities share an id, the channel registered last gets the click; an id without a
  // route is ignored.
  void on_run_event(shell::App&, const shell::RunEvent& event) override {
    const auto* menu = std::get_if<shell::run_event::MenuEvent>(&event);
    if (!menu) return;
    std::lock_guard lock(mutex_);
    auto it = channels_.find(menu->id);
    if (it != channels_.end()) (void)it->second.channel->send_json(value(menu->id));
  }

  // Held for its lifetime: this share keeps the weak entry in `states` alive. Commands fetch the
  // state through menu_state instead of reading this member.
  std::shared_ptr<shell::AppMenuState> state;

  // Channels of live entities one page may have registered at once.
  static constexpr std::size_t max_channels_per_webview = 4096;

  // Routes clicks on `entity` to `channel`, replacing a route already registered under the same
  // id. `channel` must not be null, as its webview label is read. The entity is held weakly, so a
  // route does not keep a menu item alive.
  Result<void> set_channel(const MenuPtr& entity, bridge::ChannelRef channel) {
    bridge::ChannelRef replaced;
    std::vector<ClickRoute> gone;
    {
      // The sweep of expired entries comes before the count, so items that are gone do not use up
      // a page's allowance.
      std::lock_guard lock(mutex_);
      // An entity nothing holds any more can never be clicked: its entry goes.
      for (auto it = channels_.begin(); it != channels_.end();) {
        if (it->second.entity.expired()) {
          gone.push_back(std::move(it->second));
          it = channels_.erase(it);
        } else {
          ++it;
        }
      }
      auto it = channels_.find(entity->id());
      // Only a new id is counted against the limit: a page with 4096 routes can still replace the
      // handler of an id it has, but not add another id. On this early return the lock is released
      // before `gone` is destroyed, because `gone` is declared outside the locked block.
      if (it == channels_.end() && channels_of(channel->webview_label()) >= max_channels_per_webview)
        return fail(fmt::format("too many menu handlers: a page may register at most {}",
                                max_channels_per_webview));
      auto& slot = channels_[entity->id()];
      // For a new id the slot was just created with a null channel, so `replaced` stays null.
      replaced = std::exchange(slot.channel, std::move(channel));
      slot.entity = entity;
    }
    // `replaced` and `gone` go here, outside the lock: their end notices reach the page.
    return {};
  }

  // Drops the routes whose channel belongs to the ended webview, whichever page made the entity.
  // The entities themselves are not touched here.
  void on_page_ended(shell::App&, const std::string& webview_label) override {
    std::vector<ClickRoute> ended;
    {
      std::lock_guard lock(mutex_);
      for (auto it = channels_.begin(); it != channels_.end();) {
        if (it->second.channel->webview_label() == webview_label) {
          ended.push_back(std::move(it->second));
          it = channels_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Released outside the lock; a click on their items now reaches nobody.
  }

 protected:
  Result<void> initialise(shell::App& app, const boost::json::value&) override {
    // Takes a share of whatever state the table holds at this moment. A fresh state made later for
    // the same application would not replace this one.
    state = menu_state(app);
    return {};
  }

 private:
  // Where clicks on one id go. The weak entity serves to tell when the route is dead.
  struct ClickRoute {
    bridge::ChannelRef channel;
    std::weak_ptr<shell::MenuEntity> entity;  // the latest registered under the id
  };
  // Walks channels_ without locking; the caller must already hold mutex_.
  std::size_t channels_of(const std::string& webview_label) const {
    return static_cast<std::size_t>(std::ranges::count_if(channels_, [&](const auto& entry) {
      return entry.second.channel->webview_label() == webview_label;
    }));
  }

  // Guards channels_. Channels taken out of the map are destroyed after it is released.
  std::mutex mutex_;
  std::map<std::string, ClickRoute, std::less<>> channels_;
};

// What building entities needs from the call.
struct Ctx {
  // Holds references only and is built anew for each call, so it must not be stored or captured by
  // anything that outlives the invocation.
  bridge::Invocation& i;
  MenuGroup& group;
  shell::ResourceTable& table() const { return i.webview()->resources; }
  shell::App& app() const { return i.app(); }
};

// The kind named by the page selects the resource kind asked for, and the rid is looked up in the
// calling webview's own table.
Result<MenuPtr> lookup(const Ctx& c, std::uint32_t rid, MenuKind kind) {
  return c.table().get_as<MenuEntity>(rid, shell::resource_kind(kind));
}

// Adds a new table entry that shares the entity, even if the page already holds it. One entity can
// thus be reached under several rids.
Result<std::uint32_t> hand_out(const Ctx& c, const MenuPtr& m) {
  return c.table().add(shell::Resource{shell::resource_kind(m->kind()), m, {}});
}

// [rid, id] of `m`, handed out under a fresh rid.
Result<value> pair_json(const Ctx& c, const MenuPtr& m) {
  auto rid = hand_out(c, m);
  if (!rid) return std::unexpected(rid.error());
  return boost::json::array{*rid, value(m->id())};
}

// [rid, id, kind] of `m`, handed out under a fresh rid.
Result<value> triple_json(const Ctx& c, const MenuPtr& m) {
  auto rid = hand_out(c, m);
  if (!rid) return std::unexpected(rid.error());
  return boost::json::array{*rid, value(m->id()), value(shell::menu_kind_name(m->kind()))};
}

// The package name is passed on for default texts. A missing `text` stays an empty optional, so
// the default can still be told from an empty string.
Result<MenuPtr> make_predefined(const Ctx& c, const PredefinedArg& p, Opt<std::string> text) {
  Opt<platform::AboutInfo> about;
  if (p.about) {
    about = p.about->info;
    if (p.about->icon) {
      auto image = resolve_image(*p.about->icon, c.table());
      if (!image) return std::unexpected(image.error());
      // The about record owns its pixels by value, while resolve_image gives a shared image, so
      // the bytes are copied.
      const auto bytes = (*image)->rgba();
      about->icon = platform::RgbaImage{{bytes.begin(), bytes.end()}, (*image)->width(), (*image)->height()};
    }
  }
  return MenuEntity::make_predefined(p.action, std::move(text), std::move(about), c.app().context().package.name);
}

// Declared ahead because entity_of fills submenus, and fill makes each child through entity_of.
Result<void> fill(const Ctx& c, const MenuPtr& container, const std::vector<Spec>& specs);

// Makes the entity a spec describes, or finds it for an `existing` one. The dereferences of text,
// predefined and icon rely on read_spec having set them for the form in question.
Result<MenuPtr> entity_of(const Ctx& c, const Spec& s) {
  using F = Spec::Form;
  Result<MenuPtr> made = nullptr;
  switch (s.form) {
    case F::existing:
      // A root menu cannot be placed inside another container.
      if (s.kind == MenuKind::menu) return fail(std::string(kUnexpectedKind));
      return lookup(c, s.rid, s.kind);
    // Returns at once, because a predefined spec has no handler to register below.
    case F::predefined: return make_predefined(c, *s.predefined, s.text);
    case F::check: made = MenuEntity::make_check(s.id, *s.text, s.enabled, s.checked, s.accelerator); break;
    case F::submenu: {
      shell::MenuIcon icon;
      if (s.icon) {
        auto resolved = resolve_icon(*s.icon, c.table());
        if (!resolved) return std::unexpected(resolved.error());
        icon = std::move(*resolved);
      }
      auto sub = MenuEntity::make_submenu(s.id, *s.text, s.enabled, std::move(icon));
      if (!sub) return sub;
      // The children go in before the submenu has a parent. If one fails, the submenu is released
      // with them, and routes of handlers already registered for its new items expire with the
      // entities.
      if (auto ok = fill(c, *sub, s.items); !ok) return std::unexpected(ok.error());
      return sub;
    }
    case F::icon: {
      auto icon = resolve_icon(*s.icon, c.table());
      if (!icon) return std::unexpected(icon.error());
      made = MenuEntity::make_icon(s.id, *s.text, s.enabled, std::move(*icon), s.accelerator);
      break;
    }
    case F::item: made = MenuEntity::make_item(s.id, *s.text, s.enabled, s.accelerator); break;
  }
  if (made && s.handler) {
    // 12 is the length of "__CHANNEL__:", so "__CHANNEL__:7" leaves "7" and gives channel id 7.
    // The result is dereferenced unchecked because read_handler accepted the text; a change of
    // prefix has to be made in both places.
    const auto id = *bridge::parse_u32_text(std::string_view(*s.handler).substr(12));
    // The channel is bound to the calling webview, so clicks reach the page that described the
    // item.
    auto registered = c.group.set_channel(
        *made,
        std::make_shared<bridge::Channel>(c.i.webview()->native, id, c.app().state<bridge::ChannelDataStore>()));
    if (!registered) return std::unexpected(registered.error());
  }
  return made;
}

// Appends in list order and stops at the first error. Entities appended before it stay in the
// container.
Result<void> fill(const Ctx& c, const MenuPtr& container, const std::vector<Spec>& specs) {
  for (const auto& s : specs) {
    auto e = entity_of(c, s);
    if (!e) return std::unexpected(e.error());
    if (auto ok = container->append(*e); !ok) return ok;
  }
  return {};
}

// The container named by `rid` and `kind`.
Result<MenuPtr> container_arg(const Ctx& c) {
  // Reads both arguments before the lookup and refuses kinds without children, so callers may use
  // the container operations on the result.
  auto rid = c.i.required("rid", json::as_u32);
  if (!rid) return std::unexpected(rid.error());
  auto kind = c.i.required("kind", read_kind);
  if (!kind) return std::unexpected(kind.error());
  if (*kind != MenuKind::menu && *kind != MenuKind::submenu) return fail(std::string(kUnexpectedKind));
  return lookup(c, *rid, *kind);
}

// The entity named by `rid` and `kind`, which must be one of `allowed`.
Result<MenuPtr> entity_arg(const Ctx& c, std::initializer_list<MenuKind> allowed) {
  // A kind outside `allowed` fails before the table is asked, whether or not the rid exists.
  auto rid = c.i.required("rid", json::as_u32);
  if (!rid) return std::unexpected(rid.error());
  auto kind = c.i.required("kind", read_kind);
  if (!kind) return std::unexpected(kind.error());
  if (std::find(allowed.begin(), allowed.end(), *kind) == allowed.end())
    return fail(std::string(kUnexpectedKind));
  return lookup(c, *rid, *kind);
}

using K = MenuKind;

// Creates one entity of any kind and answers [rid, id]. The kind, options and handler are all
// decoded first, so a malformed argument fails before anything is made.
Result<bridge::Answer> cmd_new(const Ctx& c) {
  auto kind = c.i.required("kind", read_kind);
  if (!kind) return std::unexpected(kind.error());
  auto options = c.i.optional("options", read_options);
  if (!options) return std::unexpected(options.error());
  auto channel = bridge::read_channel(c.i, "handler");
  if (!channel) return std::unexpected(channel.error());
  // Missing options count as an empty record: the text is then "", the item enabled and, for a
  // check item, unchecked.
  const Options o = options->value_or(Options{});
  const std::string text = o.text.value_or("");
  const bool enabled = o.enabled.value_or(true);
  Result<MenuPtr> made = nullptr;
  switch (*kind) {
    case K::menu:
    case K::submenu: {
      shell::MenuIcon icon;
      // An icon given for a root menu is ignored, as make_menu takes just an id.
      if (*kind == K::submenu && o.icon) {
        auto resolved = resolve_icon(*o.icon, c.table());
        if (!resolved) return std::unexpected(resolved.error());
        icon = std::move(*resolved);
      }
      made = *kind == K::menu ? Result<MenuPtr>(MenuEntity::make_menu(o.id))
                              : MenuEntity::make_submenu(o.id, text, enabled, std::move(icon));
      if (!made) return std::unexpected(made.error());
      // The children are placed before the entity gets a rid, so if one of them fails the page
      // receives no half-filled menu.
      if (o.items)
        if (auto ok = fill(c, *made, *o.items); !ok) return std::unexpected(ok.error());
      break;
    }
    case K::predefined:
      if (!o.item) return fail("a predefined menu item needs `item`");
      made = make_predefined(c, *o.item, o.text);
      break;
    case K::check: made = MenuEntity::make_check(o.id, text, enabled, o.checked.value_or(false), o.accelerator); break;
    case K::icon: {
      // An icon item always needs an icon; without one in the options it gets the system icon
      // "User".
      auto icon = o.icon ? resolve_icon(*o.icon, c.table())
                         : Result<shell::MenuIcon>(shell::MenuIcon{shell::MenuIcon::SystemIcon{"User"}});
      if (!icon) return std::unexpected(icon.error());
      made = MenuEntity::make_icon(o.id, text, enabled, std::move(*icon), o.accelerator);
      break;
    }
    case K::item: made = MenuEntity::make_item(o.id, text, enabled, o.accelerator); break;
  }
  if (!made) return std::unexpected(made.error());
  // Registered before the rid is handed out, so a page that hits the handler limit gets an error
  // and no rid.
  if (auto registered = c.group.set_channel(*made, std::move(*channel)); !registered)
    return std::unexpected(registered.error());
  return pair_json(c, *made);
}

enum class Place { append, prepend, insert };

// Shared body of "append", "prepend" and "insert". All specs are decoded before the first entity
// is made, but they are placed one by one, so an error halfway leaves the earlier ones in place.
Result<bridge::Answer> cmd_place(const Ctx& c, Place how) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto specs = c.i.required("items", read_specs);
  if (!specs) return std::unexpected(specs.error());
  std::size_t position = 0;
  if (how == Place::insert) {
    auto p = c.i.required("position", json::as_u64);
    if (!p) return std::unexpected(p.error());
    position = std::size_t(*p);
  }
  Result<void> outcome;
  for (std::size_t k = 0; k < specs->size() && outcome; ++k) {
    auto e = entity_of(c, (*specs)[k]);
    if (!e) {
      outcome = std::unexpected(e.error());
      break;
    }
    switch (how) {
      case Place::append: outcome = (*container)->append(*e); break;
      // Each item goes in front of the one before it: prepending A and then B to a container
      // holding X gives B, A, X.
      case Place::prepend: outcome = (*container)->prepend(*e); break;
      // Adding `k` keeps the list order: three items inserted at position 2 land at 2, 3 and 4.
      case Place::insert: outcome = (*container)->insert(*e, position + k); break;
    }
  }
  // Runs before the outcome is checked, because items placed before an error are already in the
  // container and the bar has to show them.
  refresh(c.app(), **container);
  if (!outcome) return std::unexpected(outcome.error());
  return value(nullptr);
}

// Reads the [rid, kind] pair that "remove" takes for its item; [5, "Submenu"] gives rid 5 and
// MenuKind::submenu.
Result<std::pair<std::uint32_t, MenuKind>> read_ref(const value& v) {
  if (!v.is_array() || v.get_array().size() != 2)
    return std::unexpected(json::type_mismatch(v, "a tuple of size 2"));
  auto rid = json::as_u32(v.get_array()[0]);
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(v.get_array()[1]);
  if (!kind) return std::unexpected(kind.error());
  return std::pair{*rid, *kind};
}

// Binds each command name to its body. The wrappers capture the group by reference, so it must
// stay at its address for as long as its commands can be called.
void register_commands(MenuGroup& g) {
  auto sync = [&g](const char* name, auto body) {
    g.sync(name, [&g, body](bridge::Invocation& i) -> Result<bridge::Answer> { return body(Ctx{i, g}); });
  };
  sync("new", cmd_new);
  sync("append", [](const Ctx& c) { return cmd_place(c, Place::append); });
  sync("prepend", [](const Ctx& c) { return cmd_place(c, Place::prepend); });
  sync("insert", [](const Ctx& c) { return cmd_place(c, Place::insert); });
  sync("remove", [](const Ctx& c) -> Result<bridge::Answer> {
    auto container = container_arg(c);
    if (!container) return std::unexpected(container.error());
    auto ref = c.i.required("item", read_ref);
    if (!ref) return std::unexpected(ref.error());
    // Refused before the lookup, since a root menu is never a child.
    if (ref->second == K::menu) return fail(std::string(kUnexpectedKind));
    auto item = lookup(c, ref->first, ref->second);
    if (!item) return std::unexpected(item.error());
    if (auto ok = (*container)->remove(**item); !ok) return std::unexpected(ok.error());
    refresh(c.app(), **container);
    return value(nullptr);
  });
  sync("remove_at", [](const Ctx& c) -> Result<bridge::Answer> {
    auto container = container_arg(c);
    if (!container) return std::unexpected(container.error());
    auto position = c.i.required("position", json::as_u64);
    if (!position) return std::unexpected(position.error());
    auto removed = (*container)->remove_at(std::size_t(*position));
    // No child at that position is answered with null rather than an error, and the bar is left
    // alone.
    if (!removed) return value(nullptr);
    refresh(c.app(), **container);
    return triple_json(c, removed);
  });
  sync("items", [](const Ctx& c) -> Result<bridge::Answer> {
    auto container = container_arg(c);
    if (!container) return std::unexpected(container.error());
    boost::json::array out;
    // Every call gives each child a new rid, also when the page holds one already: two calls on a
    // container of three add six table entries.
    for (const auto& child : (*container)->items()) {
      auto triple = triple_json(c, child);
      if (!triple) return std::unexpected(triple.error());
      out.push_back(std::move(*triple));
    }
    return value(std::move(out));
  });
  sync("get", [](const Ctx& c) -> Result<bridge::Answer> {
    auto container = container_arg(c);
    if (!container) return std::unexpected(container.error());
    auto id = c.i.required("id", json::as_string);
    if (!id) return std::unexpected(id.error());
    auto found = (*container)->find(*id);
    // An id that is not found is a normal answer of null; errors are kept for bad arguments and
    // failed lookups.
    if (!found) return value(nullptr);
    return triple_json(c, found);
  });
  // Builds the default menu and hands it to the page without installing it; "set_as_app_menu" does
  // that.
  sync("create_default", [](const Ctx& c) -> Result<bridge::Answer> {
    auto menu = shell::build_default_menu(default_facts(c.app()));
    if (!menu) return std::unexpected(menu.error());
    return pair_json(c, *menu);
  });
  sync("text", [](const Ctx& c) -> Result<bridge::Answer> {
    // Root menus are left out of the allowed kinds, because they are made without a text.
    auto e = entity_arg(c, {K::submenu, K::item, K::predefined, K::check, K::icon});
    if (!e) return std::unexpected(e.error());
    return value((*e)->text());
  });
  sync("set_text", [](const Ctx& c) -> Result<bridge::Answer> {
    auto e = entity_arg(c, {K::submenu, K::item, K::predefined, K::check, K::icon});
    if (!e) return std::unexpected(e.error());
    auto text = c.i.required("text", json::as_string);
    if (!text) return std::unexpected(text.error());
    (*e)->set_text(*text);
    refresh(c.app(), **e);
    return value(nullptr);
  });
  sync("is_enabled", [](const Ctx& c) -> Result<bridge::Answer> {
    // Predefined items are refused here and in "set_enabled", although "text" and "set_text"
    // accept them.
    auto e = entity_arg(c, {K::submenu, K::item, K::check, K::icon});
    if (!e) return std::unexpected(e.error());
    return value((*e)->enabled());
  });
  sync("set_enabled", [](const Ctx& c) -> Result<bridge::Answer> {
    auto e = entity_arg(c, {K::submenu, K::item, K::check, K::icon});
    if (!e) return std::unexpected(e.error());
    auto enabled = c.i.required("enabled", json::as_bool);
    if (!enabled) return std::unexpected(enabled.error());
    (*e)->set_enabled(*enabled);
    refresh(c.app(), **e);
    return value(nullptr);
  });
  sync("set_accelerator", [](const Ctx& c) -> Result<bridge::Answer> {
    auto e = entity_arg(c, {K::item, K::check, K::icon});
    if (!e) return std::unexpected(e.error());
    auto text = c.i.optional("accelerator", json::as_string);
    if (!text) return std::unexpected(text.error());
    // The view points into `text`, which lives until the command returns. An absent argument is
    // passed on as nullopt, which asks for the accelerator to be removed.
    if (auto ok = (*e)->set_accelerator(*text ? std::optional<std::string_view>(**text) : std::nullopt); !ok)
      return std::unexpected(ok.error());
    refresh(c.app(), **e);
    return value(nullptr);
  });
  sync("is_checked", [](const Ctx& c) -> Result<bridge::Answer> {
    auto rid = c.i.required("rid", json::as_u32);
    if (!rid) return std::unexpected(rid.error());
    // The command takes no `kind`; looking the rid up as a check item settles it.
    auto e = lookup(c, *rid, K::check);
    if (!e) return std::unexpected(e.error());
    return value((*e)->checked());
  });
  sync("set_checked", [](const Ctx& c) -> Result<bridge::Answer> {
    auto rid = c.i.required("rid", json::as_u32);
    if (!rid) return std::unexpected(rid.error());
    auto checked = c.i.required("checked", json::as_bool);
    if (!checked) return std::unexpected(checked.error());
    auto e = lookup(c, *rid, K::check);
    if (!e) return std::unexpected(e.error());
    (*e)->set_checked(*checked);
    refresh(c.app(), **e);
    return value(nullptr);
  });
  sync("set_icon", [](const Ctx& c) -> Result<bridge::Answer> {
    auto e = entity_arg(c, {K::submenu, K::icon});
    if (!e) return std::unexpected(e.error());
    auto icon = c.i.optional("icon", read_icon);
    if (!icon) return std::unexpected(icon.error());
    // Stays empty when no icon is given, so leaving the argument out clears the entity's icon.
    shell::MenuIcon resolved;
    if (*icon) {
      auto r = resolve_icon(**icon, c.table());
      if (!r) return std::unexpected(r.error());
      resolved = std::move(*r);
    }
    if (auto ok = (*e)->set_icon(std::move(resolved)); !ok) return std::unexpected(ok.error());
    refresh(c.app(), **e);
    return value(nullptr);
  });
  // Both commands differ only in the registration they set. `help` is captured by value because
  // the loop variable is gone when the command runs.
  for (bool help : {false, true}) {
    sync(help ? "set_as_help_menu_for_nsapp" : "set_as_windows_menu_for_nsapp",
         [help](const Ctx& c) -> Result<bridge::Answer> {
           auto rid = c.i.required("rid", json::as_u32);
           if (!rid) return std::unexpected(rid.error());
           auto e = lookup(c, *rid, K::submenu);
           if (!e) return std::unexpected(e.error());
           auto state = menu_state(c.app());
           help ? state->register_help_menu(*e) : state->register_window_menu(*e);
           return value(nullptr);
         });
  }

  // Bodies registered here move their menu work to the main thread with run_on_main, because
  // entities belong to that thread, and carry the result back to the waiting call.
  auto async = [&g](const char* name, auto body) {
    g.async(name, [&g, body](bridge::Invocation& i) -> Result<bridge::Answer> { return body(Ctx{i, g}); });
  };
  // Shows a container as a popup and answers once it has closed. Opening happens on the main
  // thread; the wait stays outside it, so the loop is free to run the menu.
  async("popup", [](const Ctx& c) -> Result<bridge::Answer> {
    auto label = c.i.optional("window", json::as_string);
    if (!label) return std::unexpected(label.error());
    auto at = c.i.optional("at", position_from_json);
    if (!at) return std::unexpected(at.error());
    auto& platform = c.app().platform();
    // The result has three layers: the outer error means the main-thread run itself failed, the
    // inner one that the container could not be found, and a null promise that there was no window
    // to show the menu in.
    auto shown = shell::run_on_main(platform, [&]() -> Result<std::shared_ptr<std::promise<void>>> {
      const std::string window_label = label->value_or(c.i.webview()->window_label);
      auto window = c.app().windows().find(window_label);
      // An unknown window is no error: the command answers null, and rid and kind are not even
      // read.
      if (!window) return std::shared_ptr<std::promise<void>>();
      auto container = container_arg(c);
      if (!container) return std::unexpected(container.error());
      std::optional<platform::LogicalPosition> position;
      // The position may come in physical pixels, so it is converted with the scale factor of the
      // window the popup opens in.
      if (*at) position = (*at)->to_logical(window->native->scale_factor());
      // Shared between the closing callback and the waiting call. That callback may run once at
      // most, since a second set_value throws.
      auto done = std::make_shared<std::promise<void>>();
      auto root = *container;
      shell::App* app = &c.app();
      // The click callback holds root strongly, unlike the bar's, so the tree lives on while the
      // popup is open even if the page drops it.
      platform.popup_menu(window_label, root->snapshot_children(), position,
                          [app, root](std::uint64_t token) { activate(*app, root, token); },
                          [done] { done->set_value(); });
      return done;
    });
    if (!shown) return std::unexpected(shown.error());
    if (!*shown) return std::unexpected(shown->error());
    if (**shown) {
      // The menu closes with the loop at the latest.
      auto closed = (**shown)->get_future();
      // Waits in steps of 100 ms so that the end of the loop is noticed even if the closing
      // callback never comes.
      while (closed.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (platform.loop_ended()) break;
    }
    return value(nullptr);
  });
  async("set_as_app_menu", [](const Ctx& c) -> Result<bridge::Answer> {
    auto rid = c.i.required("rid", json::as_u32);
    if (!rid) return std::unexpected(rid.error());
    auto answer = shell::run_on_main(c.app().platform(), [&]() -> Result<bridge::Answer> {
      // Looked up before the current menu is taken out, so a bad rid leaves the installed menu as
      // it was.
      auto menu = lookup(c, *rid, K::menu);
      if (!menu) return std::unexpected(menu.error());
      auto state = menu_state(c.app());
      // The old menu has to be taken out before the new one goes in, as it is the answer to the
      // page: [rid, id] under a fresh rid, or null if there was none.
      auto previous = state->uninstall_current();
      state->install(*menu);
      sync_bar(c.app());
      if (!previous) return value(nullptr);
      return pair_json(c, previous);
    });
    if (!answer) return std::unexpected(answer.error());
    // The outer layer was run_on_main's; what remains is the answer or error of the body itself.
    return std::move(*answer);
  });
  // Records a menu for one window, the calling page's own by default, and answers with the menu
  // recorded before, if any.
  async("set_as_window_menu", [](const Ctx& c) -> Result<bridge::Answer> {
    auto rid = c.i.required("rid", json::as_u32);
    if (!rid) return std::unexpected(rid.error());
    auto label = c.i.optional("window", json::as_string);
    if (!label) return std::unexpected(label.error());
    auto answer = shell::run_on_main(c.app().platform(), [&]() -> Result<bridge::Answer> {
      const std::string window_label = label->value_or(c.i.webview()->window_label);
      // A window that does not exist is answered with null, before the rid is looked up.
      if (!c.app().windows().find(window_label)) return value(nullptr);
      auto menu = lookup(c, *rid, K::menu);
      if (!menu) return std::unexpected(menu.error());
      // Windows here show the application's bar; only the record changes.
      auto previous = menu_state(c.app())->replace_window_menu(window_label, *menu);
      if (!previous) return value(nullptr);
      return pair_json(c, previous);
    });
    if (!answer) return std::unexpected(answer.error());
    return std::move(*answer);
  });
}

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_menu_group() {
  // The group is created first and filled afterwards, because the registered wrappers need a
  // reference to the finished object.
  auto group = std::make_shared<MenuGroup>();
  register_commands(*group);
  return group;
}

// Gives the application its default menu and bar at the start. If building the menu fails, the
// state and the bar are left untouched.
Result<void> install_default_menu(shell::App& app) {
  auto menu = shell::build_default_menu(default_facts(app));
  if (!menu) return std::unexpected(menu.error());
  // A new application object starts with a new state.
  auto state = menu_state(app, true);
  state->install(*menu);
  // The configured windows all record the same shared menu, so a later change to it is seen
  // through each of them.
  for (const auto& record : app.settings().windows) state->record_window_menu(record.label, *menu);
  // Must run while the local `state` is still held: the bar's callback takes its own share here,
  // and without an owner the weak table entry would expire on return.
  sync_bar(app);
  return {};
}

}  // namespace lomir::commands
