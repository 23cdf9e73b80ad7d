#include "platform/gtk/web_context.hpp"

#include <set>

#include "platform/gtk/glib_holders.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk {

namespace {

std::string& application_id() {
  static std::string id = "example.maker.lomir";
  return id;
}

// The shell has no download handler: every download is cancelled.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  logger()->debug("download cancelled");
  webkit_download_cancel(download);
}

WebKitWebContext* build_context() {
  const GText data_dir(g_build_filename(g_get_user_data_dir(), application_id().c_str(), nullptr));
  const GText cache_dir(g_build_filename(g_get_user_cache_dir(), application_id().c_str(), nullptr));
  const auto data = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  // Web content runs in bubblewrap's sandbox; of the user's home it gets
  // only the folders the engine binds for its own data.
  webkit_web_context_set_sandbox_enabled(context, TRUE);

  // Cookies are kept in memory unless given a file.
  const GText cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                               cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace

void set_application_id(std::string id) { application_id() = std::move(id); }

WebKitWebContext* web_context() {
  static WebKitWebContext* context = build_context();
  return context;
}

void ensure_scheme(const std::string& scheme, WebKitURISchemeRequestCallback route) {
  static std::set<std::string> registered;
  if (!registered.insert(scheme).second) return;
  WebKitWebContext* context = web_context();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), route, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace lomir::platform::gtk
