#include "platform/webkitgtk/web_context.hpp"

#include <optional>
#include <set>
#include <string>

#include "platform/glib/glib_holders.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

std::string& application_id() {
  static std::string id = "example.maker.lomir";
  return id;
}

// The user's cache folder as the environment names it, as GLib reads it.
std::string user_cache_folder() {
  const char* named = g_getenv("XDG_CACHE_HOME");
  if (named != nullptr && *named != '\0') return named;
  return glib::GText(g_build_filename(g_get_home_dir(), ".cache", nullptr)).get();
}

// The application's cache folder: the website data manager's caches (HTTP
// cache, HSTS, CacheStorage), which the network process reads back, and
// within it the one folder web processes see.
const std::string& application_cache_folder() {
  static const std::string folder =
      glib::GText(g_build_filename(user_cache_folder().c_str(), application_id().c_str(), nullptr)).get();
  return folder;
}

// The engine binds the user's cache folder, as GLib names it in this
// process, into every web process read-write (for the GPU's shader cache):
// with it every program's cache and the HTTP cache the studio's scripts are
// loaded from again. GLib keeps the first answer it gives for the process,
// so it is asked once with the environment naming a folder of the web
// processes' own; the environment is then put back for everything else
// (the path commands, child processes). Main thread, before any other
// thread and before GLib is asked.
void confine_engine_cache_folder() {
  static const bool confined = [] {
    const std::string own =
        glib::GText(g_build_filename(application_cache_folder().c_str(), "web-process", nullptr)).get();
    g_mkdir_with_parents(own.c_str(), 0700);
    const char* named = g_getenv("XDG_CACHE_HOME");
    const std::optional<std::string> before =
        named != nullptr ? std::optional<std::string>(named) : std::nullopt;
    g_setenv("XDG_CACHE_HOME", own.c_str(), TRUE);
    const bool kept = own == g_get_user_cache_dir();
    if (before)
      g_setenv("XDG_CACHE_HOME", before->c_str(), TRUE);
    else
      g_unsetenv("XDG_CACHE_HOME");
    if (!kept)
      logger()->error(
          "the user's cache folder was read before the shell could narrow it: web processes see all of {}",
          g_get_user_cache_dir());
    return kept;
  }();
  static_cast<void>(confined);
}

// The shell has no download handler: every download is cancelled.
void on_download_started(GObject*, WebKitDownload* download, gpointer) {
  logger()->debug("download cancelled");
  webkit_download_cancel(download);
}

std::string data_folder() {
  return glib::GText(g_build_filename(g_get_user_data_dir(), application_id().c_str(), nullptr)).get();
}

// Cookies are kept in memory unless given a file.
void keep_cookies(WebKitCookieManager* cookies) {
  const glib::GText cookie_file(g_build_filename(data_folder().c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

#if LOMIR_WEBKIT_API == 60
// Web content always runs in bubblewrap's sandbox at this level; of the
// user's home it gets only the folders the engine binds for its own data,
// and of the cache only its own folder (confine_engine_cache_folder).
WebKitWebContext* build_context() { return webkit_web_context_new(); }

WebKitNetworkSession* build_session() {
  WebKitNetworkSession* session =
      webkit_network_session_new(data_folder().c_str(), application_cache_folder().c_str());
  keep_cookies(webkit_network_session_get_cookie_manager(session));
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
  return session;
}

WebKitNetworkSession* ephemeral_session() {
  static WebKitNetworkSession* session = [] {
    WebKitNetworkSession* ephemeral = webkit_network_session_new_ephemeral();
    g_signal_connect(ephemeral, "download-started", G_CALLBACK(on_download_started), nullptr);
    return ephemeral;
  }();
  return session;
}
#else
WebKitWebContext* build_context() {
  const auto data = glib::GObjectRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data_folder().c_str(), "base-cache-directory",
                                      application_cache_folder().c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  // Web content runs in bubblewrap's sandbox; of the user's home it gets
  // only the folders the engine binds for its own data, and of the cache
  // only its own folder (confine_engine_cache_folder).
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  keep_cookies(webkit_website_data_manager_get_cookie_manager(data.get()));
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}
#endif

}  // namespace

void set_application_id(std::string id) {
  application_id() = std::move(id);
  confine_engine_cache_folder();
}

WebKitWebContext* web_context() {
  static WebKitWebContext* context = build_context();
  return context;
}

#if LOMIR_WEBKIT_API == 60
WebKitNetworkSession* network_session() {
  static WebKitNetworkSession* session = build_session();
  return session;
}
#endif

void ensure_scheme(const std::string& scheme, WebKitURISchemeRequestCallback route) {
  static std::set<std::string> registered;
  if (!registered.insert(scheme).second) return;
  WebKitWebContext* context = web_context();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), route, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

WebKitWebView* new_web_view(WebKitUserContentManager* content, WebKitSettings* settings,
                            WebKitWebsitePolicies* policies, bool ephemeral) {
#if LOMIR_WEBKIT_API == 60
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(), "network-session",
                                      ephemeral ? ephemeral_session() : network_session(),
                                      "user-content-manager", content, "settings", settings,
                                      "website-policies", policies, nullptr));
#else
  return WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(), "user-content-manager", content, "settings",
      settings, "website-policies", policies, "is-ephemeral", ephemeral ? TRUE : FALSE, nullptr));
#endif
}

}  // namespace lomir::platform::webkitgtk
